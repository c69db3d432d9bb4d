/*
 * Holds the fixed vocabularies of membership orders and purchases, and ties those that travel in
 * JSON to their exact wire texts. The order decoder searches the pair tables to turn a reply's
 * text into an enumerator, and a text without a pair fails the decoding. Order progress, order
 * state and restore outcome have no table, because the records compute them from several decoded
 * fields. A new wire value therefore needs both an enumerator and a pair.
 */
#pragma once

#include <QString>

#include <utility>

// The enumerations of the purchase domain, in declaration order, with their wire values.

enum class PaymentChannel { appleIap, wechatApp, alipayApp };
enum class RenewalMode { automatic, manual };
enum class OrderKind { paidPurchase, freeTrial };
// Gates the two states below: in an OrderReadModel, delivery and refund may leave their starting
// values only once this is verified.
enum class VerificationState { unverified, pending, unknown, verified, closed, failed };
enum class DeliveryState { notStarted, pending, delivered, retrying, quarantined };
// A free trial can be revoked, but partial and refunded are accepted only for a paid order.
enum class RefundState { none, pending, unknown, partial, refunded, revoked };
enum class PurchaseMode { paid, trial };
enum class TrialEligibility { eligible, ineligible, unknown };
// Derived by OrderReadModel::progress(), where the earlier test wins: a delivered order that was
// refunded shows revoked, not delivered.
enum class OrderProgress {
    awaitingPayment,
    paymentUnknown,
    stopped,
    revoked,
    quarantined,
    delivered,
    trialPendingDelivery,
    paidPendingDelivery,
};
// MembershipPurchaseOrder::purchaseState() derives this without looking at the refund, so a
// delivered order stays succeeded after a refund while its OrderProgress is revoked.
enum class MembershipOrderState {
    awaitingPayment,
    paymentProcessing,
    paymentUncertain,
    entitlementProcessing,
    succeeded,
    closedUnpaid,
};
enum class RestoreOutcome { processing, restored, expired, noPurchases, conflict, partial, failed };
enum class OrderHistoryFilter { all, pending, paid, trial, refunded };
enum class PaymentEnvironment { sandbox };
// The platform the client runs on; this build is windows.
enum class MembershipPlatform { ios, android, web, macos, windows };

namespace MembershipPurchaseWire {

// Lookups compare the text of each pair, not its position, so the order of the rows need not
// follow the enum.
inline constexpr std::pair<PaymentChannel, const char *> kPaymentChannels[] = {
    { PaymentChannel::appleIap, "apple_iap" },
    { PaymentChannel::wechatApp, "wechat_app" },
    { PaymentChannel::alipayApp, "alipay_app" },
};
inline constexpr std::pair<OrderKind, const char *> kOrderKinds[] = {
    { OrderKind::paidPurchase, "paid_purchase" },
    { OrderKind::freeTrial, "free_trial" },
};
inline constexpr std::pair<VerificationState, const char *> kVerificationStates[] = {
    { VerificationState::unverified, "unverified" },
    { VerificationState::pending, "pending" },
    { VerificationState::unknown, "unknown" },
    { VerificationState::verified, "verified" },
    { VerificationState::closed, "closed" },
    { VerificationState::failed, "failed" },
};
inline constexpr std::pair<DeliveryState, const char *> kDeliveryStates[] = {
    { DeliveryState::notStarted, "not_started" },
    { DeliveryState::pending, "pending" },
    { DeliveryState::delivered, "delivered" },
    { DeliveryState::retrying, "retrying" },
    { DeliveryState::quarantined, "quarantined" },
};
inline constexpr std::pair<RefundState, const char *> kRefundStates[] = {
    { RefundState::none, "none" },
    { RefundState::pending, "pending" },
    { RefundState::unknown, "unknown" },
    { RefundState::partial, "partial" },
    { RefundState::refunded, "refunded" },
    { RefundState::revoked, "revoked" },
};
inline constexpr std::pair<PurchaseMode, const char *> kPurchaseModes[] = {
    { PurchaseMode::paid, "paid" },
    { PurchaseMode::trial, "trial" },
};
inline constexpr std::pair<TrialEligibility, const char *> kTrialEligibilities[] = {
    { TrialEligibility::eligible, "eligible" },
    { TrialEligibility::ineligible, "ineligible" },
    { TrialEligibility::unknown, "unknown" },
};

[[nodiscard]] QString channelWire(PaymentChannel channel);
[[nodiscard]] RenewalMode renewalMode(PaymentChannel channel);
[[nodiscard]] QString progressText(OrderProgress progress);
// Sent as the "filter" query of the order list.
[[nodiscard]] QString filterWire(OrderHistoryFilter filter);
// "ios", "android", "web", "macos" or "windows".
[[nodiscard]] QString platformText(MembershipPlatform platform);

} // namespace MembershipPurchaseWire
