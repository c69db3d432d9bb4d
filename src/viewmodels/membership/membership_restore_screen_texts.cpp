#include "viewmodels/membership/membership_restore_screen_texts.h"

#include "api/membership/membership_status.h"
#include "viewmodels/membership/membership_purchase_controller.h"

namespace {

// Apple's account web site, where a subscription bought with an Apple account can be managed from any browser.
constexpr auto kAppleAccountHost = "account.apple.com";

QString restoreSentence()
{
    return QStringLiteral("请在 iOS 设备登录原 MaroVane 账号，并使用购买时的 Apple 商店账号；历史记录与购买帮助仍可查看。");
}

} // namespace

QString membershipRestoreResultTitle(RestoreOutcome outcome)
{
    switch (outcome) {
    case RestoreOutcome::restored:
        return QStringLiteral("已核对会员权益");
    case RestoreOutcome::expired:
        return QStringLiteral("已找到购买记录");
    case RestoreOutcome::noPurchases:
        return QStringLiteral("暂未找到可恢复权益");
    case RestoreOutcome::conflict:
        return QStringLiteral("购买归属不匹配");
    case RestoreOutcome::partial:
        return QStringLiteral("部分记录仍待核对");
    case RestoreOutcome::processing:
    case RestoreOutcome::failed:
        break;
    }
    return QStringLiteral("恢复结果待核对");
}

QString membershipRestoreResultMessage(RestoreOutcome outcome, const std::optional<RestoreRecoveryReason> &reason)
{
    switch (outcome) {
    case RestoreOutcome::processing:
        return QStringLiteral("暂时无法确认本次恢复结果，请核对原恢复操作。没有查到记录不代表原付款已取消。");
    case RestoreOutcome::restored:
        return QStringLiteral("已核对到可用的会员权益，请在会员中心查看有效期。");
    case RestoreOutcome::expired:
        return QStringLiteral("已找到购买记录，请查看会员有效期。恢复不会延长原有效期。");
    case RestoreOutcome::noPurchases:
        return QStringLiteral(
            "本次暂未发现可恢复的购买，请确认是否使用原购买 Apple 账号。没有查到记录不代表原付款已取消。");
    case RestoreOutcome::conflict:
        return QStringLiteral("这笔购买与当前 CoBo 账号不匹配，请核对原购买账号。购买归属不会转移到当前账号。");
    case RestoreOutcome::partial:
        return QStringLiteral("已完成部分购买记录核对，其余记录仍需处理。请查看结果与购买记录，勿重复付款。");
    case RestoreOutcome::failed:
        break;
    }
    if (reason == RestoreRecoveryReason::registrationFailed)
        return QStringLiteral("恢复登记失败，请查看购买帮助；本次未继续系统恢复。");
    return QStringLiteral("本次恢复未成功，暂时无法核验恢复结果，请查看购买帮助；未发起新的购买。");
}

std::optional<MembershipPlatformNoticeText> membershipApplePlatformNotice(MembershipPlatform platform, bool restoreVariant)
{
    const QString host = QLatin1String(kAppleAccountHost);
    QString restoreBody;
    QString subscriptionBody;
    switch (platform) {
    case MembershipPlatform::ios:
        return std::nullopt;
    case MembershipPlatform::android:
        restoreBody = QStringLiteral("Android 暂不支持会员购买；本页仅查看会员信息。");
        subscriptionBody = QStringLiteral("Android 暂不支持会员购买。如有 Apple 历史订阅，可在 Apple 账户网站 ") + host
            + QStringLiteral(" 按指引管理，或使用 iOS 系统设置；不会在本页重新付款。");
        break;
    case MembershipPlatform::web:
        restoreBody = QStringLiteral("Web 尚未接入 Apple 购买或订阅管理。");
        subscriptionBody = QStringLiteral("可在 Apple 账户网站 ") + host
            + QStringLiteral(" 按指引管理原订阅；本页仅查询业务账号的会员信息，不代为取消订阅。");
        break;
    case MembershipPlatform::macos:
        restoreBody = QStringLiteral("macOS 尚未接入本应用的 Apple 购买或订阅管理。");
        subscriptionBody
            = QStringLiteral("可在 Mac 的 App Store 账户页面进入“订阅”管理。本应用未接入该系统操作；完成后返回同步状态。");
        break;
    case MembershipPlatform::windows:
        restoreBody = QStringLiteral("Windows 尚未接入 Apple 购买或订阅管理。");
        subscriptionBody = QStringLiteral(
            "可在 Windows 版 Apple Music 或 Apple TV 的账户设置中管理订阅。本应用未接入该系统操作；完成后返回同步状态。");
        break;
    }
    if (restoreVariant)
        return MembershipPlatformNoticeText { QStringLiteral("请在 iOS 设备恢复 Apple 购买"), restoreBody + restoreSentence() };
    return MembershipPlatformNoticeText { QStringLiteral("本应用尚未接入本设备的 Apple 订阅管理"), subscriptionBody };
}

QString membershipSubscriptionPlanLabel(const QString &productId)
{
    if (productId == QLatin1String("membership_month"))
        return QStringLiteral("月订阅");
    if (productId == QLatin1String("membership_quarter"))
        return QStringLiteral("季订阅");
    if (productId == QLatin1String("membership_year"))
        return QStringLiteral("年订阅");
    return QStringLiteral("待同步");
}

QString membershipBillingStateTitle(const QString &billingState)
{
    if (billingState == QLatin1String("grace"))
        return QStringLiteral("Apple 已核验宽限状态");
    if (billingState == QLatin1String("billing_retry"))
        return QStringLiteral("续订付款需要处理");
    return QStringLiteral("Apple 订阅状态已更新");
}

QString membershipSourceRowTitle(const MembershipSource &source)
{
    QString channel;
    if (source.channel == QLatin1String("alipay_app"))
        channel = QStringLiteral("支付宝");
    else if (source.channel == QLatin1String("wechat_app"))
        channel = QStringLiteral("微信支付");
    else if (source.channel == QLatin1String("apple_iap"))
        channel = QStringLiteral("Apple");
    else
        channel = QStringLiteral("待同步");
    return channel + QStringLiteral(" · ") + (source.trial ? QStringLiteral("试用") : QStringLiteral("会员购买"));
}

QString membershipSourceAutoRenewText(const MembershipSource &source)
{
    if (!source.autoRenew)
        return QStringLiteral("待同步");
    return *source.autoRenew ? QStringLiteral("已开启") : QStringLiteral("已关闭；当前权益按有效时段使用");
}

namespace {

std::exception_ptr restoreResourceReadError(const PurchaseCoordinatorState &original, const MembershipPurchaseController &controller)
{
    if (original.queryError)
        return original.queryError;
    const std::optional<QString> orderId
        = original.record ? original.record->orderId : (original.order ? std::optional(original.order->orderId) : std::nullopt);
    if (original.orderReadId && original.orderReadId == orderId && original.orderReadError)
        return original.orderReadError;
    if (controller.catalogError())
        return controller.catalogError();
    return controller.membershipReadError();
}

} // namespace

MembershipRestoreReads membershipRestoreReads(const MembershipPurchaseController &controller)
{
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const PurchaseCoordinatorState &original = coordinator.state();
    MembershipRestoreReads reads;
    const bool restoreRecord = original.record && PurchaseCoordinator::isRestoreCommand(original.record->command);
    reads.pendingRestore = coordinator.hasUnresolved() && restoreRecord;
    if (original.record) {
        reads.operationId = original.record->command.operationId();
        reads.orderId = original.record->orderId;
    }
    if (const std::exception_ptr error = restoreResourceReadError(original, controller))
        reads.readErrorMessage = membershipPurchaseErrorText(error, "恢复所需信息暂时无法读取，请重试");

    if (original.restoreRecoveryReason == RestoreRecoveryReason::permissionDenied)
        reads.recoveryMessage = QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限");
    else if (reads.pendingRestore)
        reads.recoveryMessage = controller.catalogError()
            ? std::optional(membershipPurchaseErrorText(controller.catalogError(), "商品信息暂时无法读取，请重试"))
            : original.message;
    else if (restoreRecord && original.record->stage == QLatin1String("terminal")
        && original.phase == PurchaseFlowPhase::stopped && !original.restoreResult)
        reads.recoveryMessage = QStringLiteral("恢复请求已被拒绝，请查看最新条件");

    if (original.restoreResult) {
        const RestoreOutcome outcome = original.restoreResult->outcome();
        reads.resultTitle = membershipRestoreResultTitle(outcome);
        reads.resultMessage = membershipRestoreResultMessage(outcome, original.restoreRecoveryReason);
        reads.conflictCount = original.restoreResult->conflictCount;
    }
    return reads;
}
