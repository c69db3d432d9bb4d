/*
 * Wires outside sign-in into the app's providers and works out which sign-in choices to show. The
 * service is built from the config provider, the unavailable SDK adapters and a lifecycle object.
 * availability() looks at the capabilities first and asks the service about installed apps only
 * when "apple" is among them, so the empty desktop set is returned without touching the service.
 */
#include "services/auth/third_party_auth_providers.h"

#include "async/with_timeout.h"
#include "services/auth/application_lifecycle.h"
#include "services/auth/third_party_auth_service.h"
#include "services/auth/unavailable_auth_sdks.h"
#include "utils/clock.h"

namespace {

using namespace std::chrono_literals;

// A slow or failing answer counts as not installed.
QCoro::Task<bool> installedWithin(std::shared_ptr<ThirdPartyAuthService> service, QString provider)
{
    // The service is held by shared pointer, so it lives through the wait. Any exception becomes
    // false here, and one failed question cannot spoil the whole list.
    try {
        auto asking = withTimeout(service->isAppInstalled(provider), 2s);
        const bool installed = co_await std::move(asking);
        co_return installed;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<QStringList> availability(Ref ref)
{
    const ThirdPartyAuthCapabilities capabilities = ref.watch(thirdPartyAuthCapabilitiesProvider);
    if (!capabilities.supports(QStringLiteral("apple")))
        co_return capabilities.loginProviders;
    const auto service = ref.read(thirdPartyAuthServiceProvider);
    // Both questions go out at once.
    auto wechat = installedWithin(service, QStringLiteral("weixin"));
    auto douyin = installedWithin(service, QStringLiteral("douyin"));
    // QCoro tasks start when they are called, so the two limits overlap: the wait is about 2
    // seconds at worst, not 4.
    const bool hasWechat = co_await std::move(wechat);
    const bool hasDouyin = co_await std::move(douyin);
    // The order is fixed: with WeChat installed and Douyin not, the list is "apple", "weixin".
    QStringList providers { QStringLiteral("apple") };
    if (hasWechat)
        providers.append(QStringLiteral("weixin"));
    if (hasDouyin)
        providers.append(QStringLiteral("douyin"));
    co_return providers;
}

} // namespace

const Provider<ThirdPartyAuthCapabilities> thirdPartyAuthCapabilitiesProvider(
    "thirdPartyAuthCapabilitiesProvider", [](Ref &) { return ThirdPartyAuthCapabilities::desktop(); });

const Provider<ThirdPartyAuthConfig> thirdPartyAuthConfigProvider(
    "thirdPartyAuthConfigProvider", [](Ref &) { return ThirdPartyAuthConfig::desktop(); });

const Provider<std::shared_ptr<ThirdPartyAuthService>> thirdPartyAuthServiceProvider(
    "thirdPartyAuthServiceProvider", [](Ref &ref) {
        ThirdPartyAuthSdks sdks { std::make_shared<UnavailableWechatAuthSdk>(),
            std::make_shared<UnavailableDouyinAuthSdk>(), std::make_shared<UnavailableAppleIdSignIn>() };
        return std::make_shared<ThirdPartyAuthService>(ref.watch(thirdPartyAuthConfigProvider), std::move(sdks),
            Clock::system(), std::make_shared<QtApplicationLifecycle>());
    });

const AsyncProvider<QStringList> thirdPartyLoginAvailabilityProvider = AsyncProvider<QStringList>::autoDispose(
    "thirdPartyLoginAvailabilityProvider", [](Ref ref) -> QCoro::Task<QStringList> { return availability(ref); });
