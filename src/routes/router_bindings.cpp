#include "routes/router_bindings.h"

#include "providers/provider_container.h"
#include "providers/ref.h"
#include "stores/onboarding/intro_guide_providers.h"

namespace {

QCoro::Task<CompanionStatus> allOffStatus()
{
    co_return CompanionStatus::allOff();
}

} // namespace

const Provider<RouterBindings> routerBindingsProvider("routerBindingsProvider", [](Ref &) {
    RouterBindings bindings;
    bindings.completedIntroVersion
        = [](ProviderContainer &container) { return container.read(introGuideStoreProvider).completedVersion; };
    bindings.listenIntroGuide = [](Ref &ref, std::function<void()> changed) {
        ref.listen(introGuideStoreProvider, [changed](const IntroGuideState &) { changed(); });
    };
    bindings.invalidateCompanionStatus = [](ProviderContainer &) {};
    bindings.companionStatus = [](ProviderContainer &) { return allOffStatus(); };
    bindings.listenCompanionStatus
        = [](Ref &, std::function<void(std::optional<CompanionStatus>, CompanionStatus)>) {};
    bindings.preloadHomeForRoute = [](ProviderContainer &, const QString &) {};
    return bindings;
});
