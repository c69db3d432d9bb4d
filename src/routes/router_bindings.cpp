#include "routes/router_bindings.h"

#include "providers/ref.h"

namespace {

QCoro::Task<CompanionStatus> allOffStatus()
{
    co_return CompanionStatus::allOff();
}

} // namespace

const Provider<RouterBindings> routerBindingsProvider("routerBindingsProvider", [](Ref &) {
    RouterBindings bindings;
    bindings.completedIntroVersion = [](ProviderContainer &) { return 0; };
    bindings.listenIntroGuide = [](Ref &, std::function<void()>) {};
    bindings.invalidateCompanionStatus = [](ProviderContainer &) {};
    bindings.companionStatus = [](ProviderContainer &) { return allOffStatus(); };
    bindings.listenCompanionStatus
        = [](Ref &, std::function<void(std::optional<CompanionStatus>, CompanionStatus)>) {};
    bindings.preloadHomeForRoute = [](ProviderContainer &, const QString &) {};
    return bindings;
});
