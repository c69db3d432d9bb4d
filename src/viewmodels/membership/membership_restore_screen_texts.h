#pragma once

#include "api/membership/membership_purchase_enums.h"

#include <QString>

#include <optional>

struct MembershipSource;

// The texts of the restore, subscription and membership interval screens that depend on what the server said.

// The title of a restore result by its outcome ("已核对会员权益" for a restored membership, ...).
[[nodiscard]] QString membershipRestoreResultTitle(RestoreOutcome outcome);

// The notice shown off iOS in the App Store's place: for the restore screen (restoreVariant) or the subscription
// screen. On iOS there is none.
struct MembershipPlatformNoticeText final {
    QString title;
    QString body;
};
[[nodiscard]] std::optional<MembershipPlatformNoticeText> membershipApplePlatformNotice(
    MembershipPlatform platform, bool restoreVariant);

// The plan a pending subscription change leads to: "月订阅", "季订阅", "年订阅", any other product "待同步".
[[nodiscard]] QString membershipSubscriptionPlanLabel(const QString &productId);
// The title of the App Store billing state notice ("grace", "billing_retry", anything else).
[[nodiscard]] QString membershipBillingStateTitle(const QString &billingState);
// A source's row title on the intervals screen: "支付宝 · 会员购买".
[[nodiscard]] QString membershipSourceRowTitle(const MembershipSource &source);
// A source's auto-renewal on the subscription screen.
[[nodiscard]] QString membershipSourceAutoRenewText(const MembershipSource &source);

