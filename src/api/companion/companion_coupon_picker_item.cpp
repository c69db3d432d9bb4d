/*
 * Pairs a coupon's benefit record with the product it is bound to, and reports the first reason it
 * cannot be used.
 */
#include "api/companion/companion_coupon_picker_item.h"

#include "api/companion/companion_labels.h"
#include "api/companion/companion_values.h"

CompanionSelectableCoupon CompanionSelectableCoupon::fromJson(const Json &json)
{
    return CompanionSelectableCoupon { CompanionBenefitItem::fromJson(json), companionTextField(json, "product_id") };
}

// The order of the checks decides which reason is shown when several apply.
std::optional<QString> CompanionSelectableCoupon::unavailableReason(
    const QString &forProduct, qint64 amountMinor, Instant now) const
{
    if (item.status != QLatin1String("available"))
        return companionBenefitStatus(item.status);
    if (!item.expiresAt)
        return QStringLiteral("有效期待核验");
    if (!(now < *item.expiresAt))
        return QStringLiteral("已过期");
    if (!productId.isEmpty() && productId != forProduct)
        return QStringLiteral("不适用于当前套餐");
    // Reaching the minimum exactly is enough: 5000 against a minimum of 5000 passes.
    if (amountMinor < item.minOrderMinor)
        return QStringLiteral("未达到使用门槛");
    return std::nullopt;
}
