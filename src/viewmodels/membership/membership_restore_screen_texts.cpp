/*
 * Picks the Chinese wording for the restore, subscription and interval screens from an outcome, a
 * platform, a product id, a billing state or a purchase source. The public functions keep no state
 * and do not call one another, so their order of use is free. A wire string that matches no known
 * value gets neutral wording instead of an error.
 */
#include "viewmodels/membership/membership_restore_screen_texts.h"

#include "api/membership/membership_order_labels.h"
#include "api/membership/membership_status.h"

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
    // These two share the neutral title after the switch. With no default label, a compiler with
    // switch warnings on can point out an outcome added later.
    case RestoreOutcome::processing:
    case RestoreOutcome::failed:
        break;
    }
    return QStringLiteral("恢复结果待核对");
}

std::optional<MembershipPlatformNoticeText> membershipApplePlatformNotice(MembershipPlatform platform, bool restoreVariant)
{
    const QString host = QLatin1String(kAppleAccountHost);
    QString restoreBody;
    QString subscriptionBody;
    // A non-iOS case has to fill both bodies, because the variant is chosen after the switch; a
    // platform added without a case would get an empty subscription body.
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
    // Only the restore text gets the shared iOS advice appended. On Android, true gives the short
    // Android sentence plus that advice, false the longer subscription text alone.
    if (restoreVariant)
        return MembershipPlatformNoticeText { QStringLiteral("请在 iOS 设备恢复 Apple 购买"), restoreBody + restoreSentence() };
    return MembershipPlatformNoticeText { QStringLiteral("本应用尚未接入本设备的 Apple 订阅管理"), subscriptionBody };
}

QString membershipSubscriptionPlanLabel(const QString &productId)
{
    // The match is exact and case-sensitive: "membership_year" gives 年订阅, an empty or differently
    // cased id 待同步.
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
    return membershipChannelNameOfWire(source.channel) + QStringLiteral(" · ")
        + (source.trial ? QStringLiteral("试用") : QStringLiteral("会员购买"));
}

QString membershipSourceAutoRenewText(const MembershipSource &source)
{
    // Unset means unknown, not off, so presence is tested before the value is read; dereferencing
    // an empty optional is undefined.
    if (!source.autoRenew)
        return QStringLiteral("待同步");
    return *source.autoRenew ? QStringLiteral("已开启") : QStringLiteral("已关闭；当前权益按有效时段使用");
}
