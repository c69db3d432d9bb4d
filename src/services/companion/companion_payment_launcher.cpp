/*
 * Passes payments to a wallet SDK that a factory creates on first use and the launcher then keeps.
 * WeChat goes through three checked steps, each with its own message for the user, while Alipay is
 * a single awaited call. The provider at the end supplies an empty factory, so its launcher never
 * obtains an SDK.
 */
#include "services/companion/companion_payment_launcher.h"

#include "api/client/api_exception.h"
#include "config/app_config.h"
#include "providers/ref.h"

namespace {

// The app's WeChat Open Platform id; this build registers with no WeChat SDK.

ApiException walletFailure(const char16_t *message)
{
    return ApiException(ApiExceptionType::business, QString::fromUtf16(message));
}

} // namespace

CompanionPaymentLauncher::CompanionPaymentLauncher(SdkFactory sdkFactory, QString wechatAppId, QString universalLink)
    : m_wechatAppId(std::move(wechatAppId))
    , m_universalLink(std::move(universalLink))
    , m_sdkFactory(std::move(sdkFactory))
{
    (void)m_mobileWalletsEnabled;
}

CompanionWalletSdk *CompanionPaymentLauncher::sdk()
{
    // An empty factory leaves the SDK null. A factory that returns null is asked again on the next
    // call.
    if (!m_sdk && m_sdkFactory)
        m_sdk = m_sdkFactory();
    return m_sdk.get();
}

QCoro::Task<void> CompanionPaymentLauncher::launchWechat(CompanionPaymentParameters parameters)
{
    CompanionWalletSdk *wallet = sdk();
    if (!wallet || !wallet->isWechatInstalled())
        throw walletFailure(kWechatMissing);
    // Registration uses the app id that came with the payment and must succeed before the payment
    // is sent.
    if (!wallet->registerWechatApp(parameters.appId, m_universalLink))
        throw walletFailure(kWechatUnconfigured);
    if (!wallet->sendWechatPay(parameters))
        throw walletFailure(kWechatNotOpened);
    co_return;
}

QCoro::Task<void> CompanionPaymentLauncher::launchAlipay(QString orderString, QString universalLink)
{
    // Keeps the SDK alive across the wait, whatever happens to the launcher.
    (void)sdk();
    const std::shared_ptr<CompanionWalletSdk> wallet = m_sdk;
    if (!wallet)
        co_return;
    auto paying = wallet->payWithAlipay(std::move(orderString), QStringLiteral("online"), std::move(universalLink));
    co_await std::move(paying);
}

const Provider<std::shared_ptr<CompanionPaymentLauncher>> companionPaymentLauncherProvider(
    "companionPaymentLauncherProvider", [](Ref &) {
        // Removing the trailing slash first keeps the link from containing "//app/" when the
        // configured origin ends in one.
        return std::make_shared<CompanionPaymentLauncher>(CompanionPaymentLauncher::SdkFactory(), QStringLiteral("wx4d61a0c3b97e5f28"),
            AppConfig::withoutTrailingSlash(AppConfig::current().apiOrigin) + QStringLiteral("/app/"));
    });
