/*
 * Registers the two appearance routes and assembles their editor page. A visit to a route creates
 * a module gate, and the gate is given a builder that reads the editor for the route's kind from
 * the provider container and wraps it in a state and a page. The closures hold the container by
 * plain pointer, so it must outlive the registered routes; the router is held weakly.
 */
#include "pages/membership/membership_appearance_routes.h"

#include "async/fire_and_forget.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "pages/membership/membership_editor_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/membership/theme_preview_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/membership/appearance_editor_providers.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/membership/membership_editor_state.h"
#include "viewmodels/membership/membership_module_gate_state.h"

#include <QPointer>

namespace {

QWidget *appearanceEditorPage(QPointer<AppRouter> router, ProviderContainer *providers, AppearanceEditorKind kind)
{
    const std::shared_ptr<AppearanceEditor> editor = providers->read(appearanceEditorProvider(kind).notifier());
    // Read from the container at each call rather than once, so a change of session is seen by an
    // editor that is already open.
    auto identity = [providers] { return providers->read(sessionIdentityProvider); };
    auto avatarUrl = [providers]() -> std::optional<QString> {
        const std::optional<QNUser> user = providers->read(qnCurrentUserProvider);
        const SessionIdentity session = providers->read(sessionIdentityProvider);
        // The current user and the session are separate providers and can disagree. If the cached
        // user is A while the session already belongs to B, or either is missing, there is no
        // avatar rather than the wrong person's.
        if (!user || !session.userId || user->id != *session.userId)
            return std::nullopt;
        return user->avatarUrl;
    };
    auto state = std::make_unique<MembershipEditorState>(editor, identity, avatarUrl);
    // Theme pairs with restore; any other kind falls to avatarRestore.
    const AppearanceEditorKind restoreKind
        = kind == AppearanceEditorKind::theme ? AppearanceEditorKind::restore : AppearanceEditorKind::avatarRestore;
    // The weak pointer keeps the page's callback from prolonging the editor's life. Without an
    // editor or a draft there is no theme to preview.
    auto pushPreview = [providers, weak = std::weak_ptr<AppearanceEditor>(editor)](QWidget *from) {
        const auto held = weak.lock();
        if (!held || !held->draft())
            return;
        const QString themeId = held->draft()->themeId;
        // Stays empty when no snapshot is loaded or the draft's theme is not among its resources;
        // the preview opens all the same. The match is copied, so it does not depend on the
        // snapshot.
        std::optional<AppearanceResource> resource;
        if (held->snapshot()) {
            for (const AppearanceResource &offered : held->snapshot()->resources) {
                if (offered.id == themeId) {
                    resource = offered;
                    break;
                }
            }
        }
        auto *preview = new ThemePreviewPage(from, themeId, resource, MembershipDecorationSource(*providers));
        fireAndForget(preview->result());
    };
    auto restoreEditor = [providers, restoreKind] { return providers->read(appearanceEditorProvider(restoreKind).notifier()); };
    return new MembershipEditorPage(std::move(state), router ? router->pageNavigation() : nullptr, std::move(pushPreview),
        std::move(restoreEditor));
}

void registerAppearanceRoute(AppRouter &router, ProviderContainer &container, const QString &path, AppearanceEditorKind kind)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    // Each call makes a new gate with its own state; the route's own state is not used.
    router.registerPage(path, [owner, providers, kind](const RouteState &) -> QWidget * {
        return MembershipModuleGate::onRoute(owner->pageNavigation(),
            std::make_unique<MembershipModuleGateState>(*providers, true),
            [owner, providers, kind] { return appearanceEditorPage(owner, providers, kind); });
    });
}

} // namespace

void MembershipAppearanceRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    registerAppearanceRoute(router, container, QStringLiteral("/membership/appearance"), AppearanceEditorKind::appearance);
    registerAppearanceRoute(router, container, QStringLiteral("/membership/themes"), AppearanceEditorKind::theme);
}
