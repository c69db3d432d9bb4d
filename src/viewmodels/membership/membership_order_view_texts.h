#pragma once

#include "api/membership/membership_purchase_enums.h"

#include <QString>

#include <chrono>
#include <optional>

struct MembershipMoney;
struct MembershipPurchaseOrder;
class MembershipPurchaseController;

// The texts the order detail and purchase progress screens name one order with. Pure functions of their input.
namespace MembershipOrderTexts {

// "CNY 18.00"; "金额信息待同步" without money.
[[nodiscard]] QString money(const std::optional<MembershipMoney> &amount);
[[nodiscard]] QString purchaseState(MembershipOrderState state);
// The one short status of an order: its refund when it has one, a free trial's progress, else its purchase state.
[[nodiscard]] QString order(const MembershipPurchaseOrder &order);
[[nodiscard]] QString product(const QString &productId);
[[nodiscard]] QString channel(PaymentChannel channel);

// Whole seconds clamped to 0 … 900, as "mm:ss".
[[nodiscard]] QString remainingTime(std::chrono::milliseconds remaining);

// A paid purchase without a refund.
[[nodiscard]] bool plainPurchase(const MembershipPurchaseOrder &order);

// The controller's live purchase state when the order is the one it holds and owns, else the order's own.
[[nodiscard]] MembershipOrderState displayState(const MembershipPurchaseController &controller,
    const MembershipPurchaseOrder &order);
[[nodiscard]] QString displayTitle(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order);
[[nodiscard]] QString stateMessage(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order,
    MembershipOrderState state);


} // namespace MembershipOrderTexts
