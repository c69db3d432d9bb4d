/*
 * Builds the staff records from server Json through the shared companion field helpers, so the
 * handling of missing or odd values is decided there. A history record decodes its appeals in
 * turn, and an error in one of them fails the whole record.
 */
#include "api/companion/companion_staff.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

CompanionProvider CompanionProvider::fromJson(const Json &json)
{
    CompanionProvider provider;
    provider.status = companionTextField(json, "status");
    provider.version = companionIntField(json, "version");
    provider.displayName = companionTextField(json, "display_name");
    provider.avatarUrl = companionTextField(json, "avatar_url");
    provider.introduction = companionTextField(json, "introduction");
    // The order of the keys is their priority; a later one counts only when those before it give
    // nothing.
    provider.reviewReason = companionFirstText(json, { "review_reason", "reason", "verification_note" });
    provider.acceptingOrders = JsonRead::lenientTrueOnly(json, "accepting_orders");
    provider.qualificationMode = companionTextField(json, "qualification_mode");
    provider.validUntil = companionDateField(json, "valid_until");
    return provider;
}

CompanionServiceAppeal CompanionServiceAppeal::fromJson(const Json &json)
{
    // The values follow the declaration order of the fields. All four are QString, so a swapped
    // pair would still compile.
    return CompanionServiceAppeal { companionId(json), companionTextField(json, "status"), companionTextField(json, "reason"),
        companionTextField(json, "resolution") };
}

CompanionServiceHistory CompanionServiceHistory::fromJson(const Json &json)
{
    CompanionServiceHistory history;
    history.id = companionId(json);
    history.bookingId = companionTextField(json, "booking_id");
    history.productTitle = companionTextField(json, "product_title");
    history.status = companionTextField(json, "status");
    history.appeals = companionList(json, "appeals", &CompanionServiceAppeal::fromJson);
    history.startAt = companionDateField(json, "start_at");
    history.endAt = companionDateField(json, "end_at");
    history.providerIncomeMinor = companionIntField(json, "provider_income_minor");
    // An absent list reaches companionActions as null.
    history.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return history;
}
