#include "api/companion/companion_benefit_item.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

QString benefitText(const Json &json, std::string_view key)
{
    return companionText(JsonRead::fieldOrNull(json, key));
}

qint64 benefitInt(const Json &json, std::string_view key)
{
    return companionInt(JsonRead::fieldOrNull(json, key));
}

std::optional<Instant> benefitDate(const Json &json, std::string_view key)
{
    return companionDate(JsonRead::fieldOrNull(json, key));
}

} // namespace

CompanionBenefitItem CompanionBenefitItem::fromJson(const Json &json)
{
    CompanionBenefitItem item;
    item.id = companionId(json);
    item.version = benefitInt(json, "version");
    item.title = benefitText(json, "title");
    item.status = benefitText(json, "status");
    item.rules = benefitText(json, "rules");
    item.reason = benefitText(json, "reason");
    item.resolution = benefitText(json, "resolution");
    item.asset = benefitText(json, "asset");
    item.pointsCost = benefitInt(json, "points_cost");
    item.stock = benefitInt(json, "stock");
    item.discountMinor = benefitInt(json, "discount_minor");
    item.minOrderMinor = benefitInt(json, "min_order_minor");
    item.rewardMinor = benefitInt(json, "reward_minor");
    item.amountMinor = benefitInt(json, "amount_minor");
    item.delta = benefitInt(json, "delta");
    item.validDays = benefitInt(json, "valid_days");
    item.perUserLimit = benefitInt(json, "per_user_limit");
    const Json *label = JsonRead::firstPresent(json, { "recipient_label", "masked_label" });
    item.label = label ? companionText(*label) : QString();
    item.createdAt = benefitDate(json, "created_at");
    item.expiresAt = benefitDate(json, "expires_at");
    return item;
}

CompanionInvitationCode CompanionInvitationCode::fromJson(const Json &json)
{
    return CompanionInvitationCode { benefitText(json, "code"), benefitText(json, "rules"),
        benefitDate(json, "expires_at") };
}
