/*
 * Supplies the router's default bindings as plain functions over the providers of other features.
 * Each function gets the caller's container or ref when it is called, so the bindings hold no
 * state of a particular router.
 */
#include "routes/router_bindings.h"

#include "api/companion/companion_status_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "viewmodels/home/home_view_model_providers.h"

namespace {

QCoro::Task<CompanionStatus> loadedCompanionStatus(ProviderContainer &container)
{
    // The container is used before the first suspension and not after it. A failed load comes out
    // of the co_await as an exception and reaches whoever awaits this task.
    auto loading = container.future(companionStatusProvider);
    const CompanionStatus status = co_await std::move(loading);
    co_return status;
}

} // namespace

const Provider<RouterBindings> routerBindingsProvider("routerBindingsProvider", [](Ref &) {
    RouterBindings bindings;
    bindings.completedIntroVersion
        = [](ProviderContainer &container) { return container.read(introGuideStoreProvider).completedVersion; };
    bindings.listenIntroGuide = [](Ref &ref, std::function<void()> changed) {
        ref.listen(introGuideStoreProvider, [changed](const IntroGuideState &) { changed(); });
    };
    bindings.invalidateCompanionStatus
        = [](ProviderContainer &container) { container.invalidate(companionStatusProvider); };
    bindings.companionStatus = [](ProviderContainer &container) { return loadedCompanionStatus(container); };
    // Only loaded statuses count: loading and failed reads leave the last loaded one as the previous.
    bindings.listenCompanionStatus
        = [](Ref &ref, std::function<void(std::optional<CompanionStatus>, CompanionStatus)> changed) {
              // Shared, because the listener may be copied and its copies must see the same last
              // status. Each call of listenCompanionStatus starts its own memory with none.
              auto lastLoaded = std::make_shared<std::optional<CompanionStatus>>();
              ref.listen(companionStatusProvider,
                  [changed, lastLoaded](const std::optional<AsyncValue<CompanionStatus>> &,
                      const AsyncValue<CompanionStatus> &next) {
                      if (next.isLoading() || next.hasError() || !next.hasValue())
                          return;
                      // For loaded A, a failed read, then loaded B, the calls are (none, A) and
                      // (A, B). The new status is stored before changed runs.
                      const std::optional<CompanionStatus> previous = std::exchange(*lastLoaded, next.value());
                      changed(previous, next.value());
                  });
          };
    bindings.preloadHomeForRoute
        = [](ProviderContainer &container, const QString &path) { preloadHomeForRoute(container, path); };
    return bindings;
});
