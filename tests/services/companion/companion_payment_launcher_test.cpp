/*
 * Drives the payment launcher against a fake wallet SDK that records its calls and can be told to
 * fail at a chosen step. A WeChat launch asks whether the app is installed, registers the app id,
 * then sends the payment; a false answer surfaces as a business ApiException with a text of its
 * own. Alipay goes through the same SDK object, which the launcher gets from a factory.
 */
#include "services/companion/companion_payment_launcher.h"

#include "api/client/api_exception.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// The three flags answer the three WeChat steps, all successful by default. A call is logged
// before it answers, so failed steps appear in the list too.
struct RecordingWalletSdk final : CompanionWalletSdk {
    bool installed = true;
    bool registers = true;
    bool opens = true;
    QStringList calls;

    bool isWechatInstalled() override
    {
        calls << QStringLiteral("installed?");
        return installed;
    }
    bool registerWechatApp(const QString &appId, const QString &universalLink) override
    {
        calls << QStringLiteral("register ") + appId + u' ' + universalLink;
        return registers;
    }
    bool sendWechatPay(const CompanionPaymentParameters &parameters) override
    {
        calls << QStringLiteral("pay ") + parameters.prepayId + u' ' + QString::number(parameters.timestamp);
        return opens;
    }
    QCoro::Task<void> payWithAlipay(QString orderString, QString environment, QString universalLink) override
    {
        calls << QStringLiteral("alipay ") + orderString + u' ' + environment + u' ' + universalLink;
        co_return;
    }
};

// Turns a launch into a comparable value: the exception's message, or a null string when the
// launch succeeds. Exceptions of other types pass through to the test.
QString launchFailure(CompanionPaymentLauncher &launcher, const CompanionPaymentParameters &parameters)
{
    try {
        testsupport::runTask(launcher.launchWechat(parameters));
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        return error.message();
    }
    return {};
}

TEST(CompanionPaymentLauncherTest, WechatStepsFailWithTheirOwnTextsAndOneSdkServesEveryCall)
{
    auto wallet = std::make_shared<RecordingWalletSdk>();
    int made = 0;
    CompanionPaymentLauncher launcher(
        [&made, wallet] {
            ++made;
            return wallet;
        },
        QStringLiteral("wx0123456789abcdef"), QStringLiteral("https://api.marovane.test/app/"));
    CompanionPaymentParameters parameters;
    parameters.appId = QStringLiteral("wx-from-attempt");
    parameters.prepayId = QStringLiteral("prepay-1");
    parameters.timestamp = 1714521600;

    // The factory hands out this same object, so flags changed here reach the launcher. One flag
    // is cleared at a time and then set again, which lets each launch get one step further.
    wallet->installed = false;
    EXPECT_EQ(launchFailure(launcher, parameters), QString::fromUtf16(CompanionPaymentLauncher::kWechatMissing));
    wallet->installed = true;
    wallet->registers = false;
    EXPECT_EQ(launchFailure(launcher, parameters), QString::fromUtf16(CompanionPaymentLauncher::kWechatUnconfigured));
    wallet->registers = true;
    wallet->opens = false;
    EXPECT_EQ(launchFailure(launcher, parameters), QString::fromUtf16(CompanionPaymentLauncher::kWechatNotOpened));
    wallet->opens = true;
    EXPECT_EQ(launchFailure(launcher, parameters), QString());
    testsupport::runTask(launcher.launchAlipay(QStringLiteral("order=1"), launcher.universalLink()));

    EXPECT_EQ(made, 1);
    // The last four entries are the three steps of the successful WeChat launch and the Alipay
    // call. The registered id comes from the payment parameters, not from the constructor.
    EXPECT_EQ(wallet->calls.mid(wallet->calls.size() - 4),
        (QStringList { QStringLiteral("installed?"),
            QStringLiteral("register wx-from-attempt https://api.marovane.test/app/"),
            QStringLiteral("pay prepay-1 1714521600"),
            QStringLiteral("alipay order=1 online https://api.marovane.test/app/") }));
}

TEST(CompanionPaymentLauncherTest, WithoutAWalletSdkWechatIsNotInstalled)
{
    // An empty factory yields no SDK, which is reported with the same text as a missing app.
    CompanionPaymentLauncher launcher({}, QStringLiteral("wx0123456789abcdef"), QStringLiteral("https://x.test/app/"));
    EXPECT_EQ(launcher.targetPlatform(), QStringLiteral("windows"));
    EXPECT_EQ(launchFailure(launcher, CompanionPaymentParameters {}),
        QString::fromUtf16(CompanionPaymentLauncher::kWechatMissing));
}

} // namespace
