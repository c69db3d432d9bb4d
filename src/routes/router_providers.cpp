/*
 * Builds the router for a session identity and wires it to its sources of change. Session, intro
 * guide and companion events go through the environment, which the router reads. The listeners
 * hold weak references, so they do not keep a replaced router alive.
 */
#include "routes/router_providers.h"

#include "api/companion/pending_companion_destination.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_page_registry.h"
#include "routes/app_router.h"
#include "stores/navigation/pending_share_link.h"
#include "routes/provider_router_environment.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/clock.h"

namespace {

// The router with the environment it reads, released together: the router first.
struct RouterBundle {
    RouterBundle(ProviderContainer &container, RouterBindings bindings, PrimaryTabRefresh *tabRefresh)
        : environment(container, std::move(bindings))
        , router(environment, tabRefresh)
    {
    }

    // Must be declared before the router: members are constructed in this order and destroyed in
    // reverse, and the router is given a reference to the environment.
    ProviderRouterEnvironment environment;
    AppRouter router;
};

} // namespace

const Provider<std::shared_ptr<PendingShareLink>> pendingShareLinkProvider(
    "pendingShareLinkProvider", [](Ref &) { return std::make_shared<PendingShareLink>(); });

const Provider<std::shared_ptr<PendingCompanionDestination>> pendingCompanionDestinationProvider(
    "pendingCompanionDestinationProvider",
    [](Ref &) { return std::make_shared<PendingCompanionDestination>(Clock::system()); });

const Provider<std::shared_ptr<AppRouter>> routerRefProvider("routerRefProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    // The identity above is watched because its change calls for a new router; the bindings and
    // the refresh object are just read.
    const RouterBindings bindings = ref.read(routerBindingsProvider);
    const std::shared_ptr<PrimaryTabRefresh> tabRefresh = ref.read(primaryTabRefreshProvider);
    // The router pointer made from this bundle shares its ownership, so whoever holds the router
    // keeps the environment alive as well.
    const auto bundle = std::make_shared<RouterBundle>(ref.container(), bindings, tabRefresh.get());
    // The refresh generations must outlive the router that points at them.
    const std::shared_ptr<AppRouter> router(bundle, &bundle->router);
    const std::weak_ptr<RouterBundle> weak = bundle;

    ref.listen(sessionStoreProvider, [weak](const SessionState &) {
        if (const auto alive = weak.lock())
            alive->environment.notifySessionChanged();
    });
    // A binding may be left unset, and calling an empty std::function would throw.
    if (bindings.listenIntroGuide) {
        bindings.listenIntroGuide(ref, [weak] {
            if (const auto alive = weak.lock())
                alive->environment.notifyIntroGuideChanged();
        });
    }
    if (bindings.listenCompanionStatus) {
        bindings.listenCompanionStatus(
            ref, [weak](std::optional<CompanionStatus> previous, CompanionStatus next) {
                if (const auto alive = weak.lock())
                    alive->environment.notifyCompanionStatus(previous, next);
            });
    }
    // The pages are registered before the router is handed out, so its users find them in place.
    AppPageRegistry::applyTo(*router, ref.container());
    // Disposal is explicit because others may still hold the router when the provider lets go of
    // it.
    ref.onDispose([weak, tabRefresh] {
        // Pending companion checks of this router end at "/home"; its pages go with it.
        if (const auto alive = weak.lock())
            alive->router.dispose();
    });
    return router;
});
