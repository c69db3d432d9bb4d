/*
 * Decodes benefit rows and the invitation code through the shared companion field readers. One row
 * type serves many lists, so a given row fills the fields its list uses and the rest carry no
 * information.
 */
#include "api/companion/companion_benefit_item.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

CompanionBenefitItem CompanionBenefitItem::fromJson(const Json &json)
{
    CompanionBenefitItem item;
    // The id is the one strict field: a record without it raises a format error instead of giving
    // a row with an empty id.
    item.id = companionId(json);
    item.version = companionIntField(json, "version");
    item.title = companionTextField(json, "title");
    item.status = companionTextField(json, "status");
    item.rules = companionTextField(json, "rules");
    item.reason = companionTextField(json, "reason");
    item.resolution = companionTextField(json, "resolution");
    item.asset = companionTextField(json, "asset");
    // These amounts are plain integers with no "none" state, so a 0 does not show whether the
    // service sent it.
    item.pointsCost = companionIntField(json, "points_cost");
    item.stock = companionIntField(json, "stock");
    item.discountMinor = companionIntField(json, "discount_minor");
    item.minOrderMinor = companionIntField(json, "min_order_minor");
    item.rewardMinor = companionIntField(json, "reward_minor");
    item.amountMinor = companionIntField(json, "amount_minor");
    item.delta = companionIntField(json, "delta");
    item.validDays = companionIntField(json, "valid_days");
    item.perUserLimit = companionIntField(json, "per_user_limit");
    // The order of the keys is the order of preference: a row with both labels takes
    // recipient_label.
    item.label = companionFirstText(json, { "recipient_label", "masked_label" });
    item.createdAt = companionDateField(json, "created_at");
    item.expiresAt = companionDateField(json, "expires_at");
    return item;
}

CompanionInvitationCode CompanionInvitationCode::fromJson(const Json &json)
{
    // The values are matched to the members by position: code, rules, expiresAt. Swapping the two
    // texts, here or in the struct, would still compile and silently exchange them.
    return CompanionInvitationCode { companionTextField(json, "code"), companionTextField(json, "rules"),
        companionDateField(json, "expires_at") };
}
