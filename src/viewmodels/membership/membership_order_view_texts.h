#pragma once

#include "api/membership/membership_purchase_enums.h"

#include <QString>

#include <chrono>
#include <optional>

struct MembershipPurchaseOrder;
class MembershipPurchaseController;

// The rules and texts the order detail and purchase progress screens share about one order. Pure functions of
// their input.
namespace MembershipOrderTexts {

// Whole seconds clamped to 0 … 900, as "mm:ss".
[[nodiscard]] QString remainingTime(std::chrono::milliseconds remaining);

// A paid purchase without a refund.
[[nodiscard]] bool plainPurchase(const MembershipPurchaseOrder &order);

// The controller's live purchase state when the order is the one it holds and owns, else the order's own.
[[nodiscard]] MembershipOrderState displayState(const MembershipPurchaseController &controller,
    const MembershipPurchaseOrder &order);
[[nodiscard]] QString stateMessage(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order,
    MembershipOrderState state);


} // namespace MembershipOrderTexts
