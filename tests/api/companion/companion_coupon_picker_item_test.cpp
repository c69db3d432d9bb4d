#include "api/companion/companion_coupon_picker_item.h"

#include <gtest/gtest.h>

namespace {

const Instant kCouponNow = *Instant::parseIso(QStringLiteral("2026-12-20T02:00:00Z"));

Json pickerCoupon(Json extra)
{
    Json coupon { { "id", "c1" }, { "title", "满300减30" }, { "status", "available" }, { "discount_minor", 3000 },
        { "min_order_minor", 68800 }, { "expires_at", "2026-12-21T00:00:00+08:00" }, { "product_id", nullptr } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        coupon[it.key()] = *it;
    return coupon;
}

// The first rule a coupon breaks is its reason, in the order status, validity, expiry, product, minimum; a coupon
// whose minimum equals the order amount is usable.
TEST(CompanionSelectableCouponTest, TheFirstBrokenRuleIsTheReason)
{
    const struct {
        const char *what;
        Json extra;
        std::optional<QString> reason;
    } cases[] = {
        { "usable at exactly the minimum", Json::object(), std::nullopt },
        { "bound to this product", { { "product_id", "p1" } }, std::nullopt },
        { "locked", { { "status", "locked" } }, QStringLiteral("预约锁定中") },
        { "used, and bound elsewhere", { { "status", "used" }, { "product_id", "p2" } }, QStringLiteral("已使用") },
        { "a status without a label", { { "status", "frozen" } }, QStringLiteral("状态待核验") },
        { "no expiry", { { "expires_at", nullptr } }, QStringLiteral("有效期待核验") },
        { "expiring now", { { "expires_at", "2026-12-20T10:00:00+08:00" } }, QStringLiteral("已过期") },
        { "bound to another product", { { "product_id", "p2" } }, QStringLiteral("不适用于当前套餐") },
        { "above the order amount", { { "min_order_minor", 68801 } }, QStringLiteral("未达到使用门槛") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionSelectableCoupon coupon = CompanionSelectableCoupon::fromJson(pickerCoupon(row.extra));
        EXPECT_EQ(coupon.unavailableReason(QStringLiteral("p1"), 68800, kCouponNow), row.reason);
    }
    EXPECT_EQ(CompanionSelectableCoupon::fromJson(pickerCoupon({ { "product_id", 7 } })).productId, QStringLiteral("7"));
}

} // namespace
