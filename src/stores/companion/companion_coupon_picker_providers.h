#pragma once

#include "api/companion/companion_coupon_picker_item.h"
#include "api/companion/companion_page.h"
#include "providers/async_provider.h"

#include <QString>

#include <optional>

// One page of the buyer's coupons as the reservation's coupon sheet lists them (none: the first page).
struct CompanionCouponPageKey final {
    std::optional<QString> cursor;
    friend bool operator==(const CompanionCouponPageKey &, const CompanionCouponPageKey &) = default;
};
[[nodiscard]] size_t qHash(const CompanionCouponPageKey &key, size_t seed = 0);

// GET "/coupons" with "cursor" only when given (no limit, no product filter); dropped when nobody watches it, so
// a page shown again is read again.
extern const AsyncProviderFamily<CompanionPage<CompanionSelectableCoupon>, CompanionCouponPageKey>
    companionSelectableCouponsProvider;
