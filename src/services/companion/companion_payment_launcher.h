#pragma once

#include "api/companion/companion_booking_fields.h"
#include "providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// What the phone wallets' SDKs are asked for. This desktop build has neither SDK: nothing implements it here.
class CompanionWalletSdk {
public:
    virtual ~CompanionWalletSdk() = default;

    [[nodiscard]] virtual bool isWechatInstalled() = 0;
    // Whether the app could be registered.
    [[nodiscard]] virtual bool registerWechatApp(const QString &appId, const QString &universalLink) = 0;
    // Whether the payment opened; its outcome is learned by reading the payment attempt again.
    [[nodiscard]] virtual bool sendWechatPay(const CompanionPaymentParameters &parameters) = 0;
    virtual QCoro::Task<void> payWithAlipay(QString orderString, QString environment, QString universalLink) = 0;
};

// Hands a payment attempt to the WeChat or Alipay app. Payments are made in the phone app in this desktop
// configuration, so no screen calls it; without an SDK WeChat counts as not installed.
class CompanionPaymentLauncher final {
public:
    using SdkFactory = std::function<std::shared_ptr<CompanionWalletSdk>()>;

    static constexpr const char16_t *kWechatMissing = u"手机暂未安装微信，请选择其他支付方式";
    static constexpr const char16_t *kWechatUnconfigured = u"微信支付尚未配置完成";
    static constexpr const char16_t *kWechatNotOpened = u"未能打开微信支付，请刷新预约核对付款状态";

    CompanionPaymentLauncher(SdkFactory sdkFactory, QString wechatAppId, QString universalLink);

    [[nodiscard]] const QString &targetPlatform() const { return m_targetPlatform; }
    [[nodiscard]] const QString &wechatAppId() const { return m_wechatAppId; }
    [[nodiscard]] const QString &universalLink() const { return m_universalLink; }

    // Fails with one of the three business failures above; the SDK's own failures pass unchanged.
    QCoro::Task<void> launchWechat(CompanionPaymentParameters parameters);
    // The result of the Alipay app is not examined.
    QCoro::Task<void> launchAlipay(QString orderString, QString universalLink);

private:
    // One SDK client for the process, made on first use.
    [[nodiscard]] CompanionWalletSdk *sdk();

    QString m_targetPlatform = QStringLiteral("windows");
    bool m_mobileWalletsEnabled = false;
    QString m_wechatAppId;
    QString m_universalLink;
    QString m_secondLink;
    SdkFactory m_sdkFactory;
    std::shared_ptr<CompanionWalletSdk> m_sdk;
};

// The launcher of this build: no wallet SDK, the app's universal link on the API origin.
extern const Provider<std::shared_ptr<CompanionPaymentLauncher>> companionPaymentLauncherProvider;
