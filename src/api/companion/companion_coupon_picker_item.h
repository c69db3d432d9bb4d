#pragma once

#include "api/companion/companion_benefit_item.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One coupon of the buyer's list as the reservation's coupon sheet offers it: the benefit record and the product
// it is bound to (empty: any product).
struct CompanionSelectableCoupon final {
    CompanionBenefitItem item;
    QString productId;

    [[nodiscard]] static CompanionSelectableCoupon fromJson(const Json &json);
    // Why the coupon cannot be used for the product at this order amount (the list price), or none when it can;
    // the first of: its status, no expiry, expired, another product, below the minimum order.
    [[nodiscard]] std::optional<QString> unavailableReason(const QString &forProduct, qint64 amountMinor, Instant now) const;

    friend bool operator==(const CompanionSelectableCoupon &, const CompanionSelectableCoupon &) = default;
};

// What the coupon sheet closed with: a coupon, or none for "不使用优惠券". Closing it otherwise gives no selection.
struct CompanionCouponSelection final {
    std::optional<CompanionSelectableCoupon> coupon;
};
