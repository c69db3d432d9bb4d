#include "api/companion/companion_staff.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

QString staffText(const Json &json, std::string_view key)
{
    return companionText(JsonRead::fieldOrNull(json, key));
}

std::optional<Instant> staffDate(const Json &json, std::string_view key)
{
    return companionDate(JsonRead::fieldOrNull(json, key));
}

} // namespace

CompanionProvider CompanionProvider::fromJson(const Json &json)
{
    CompanionProvider provider;
    provider.status = staffText(json, "status");
    provider.version = companionInt(JsonRead::fieldOrNull(json, "version"));
    provider.displayName = staffText(json, "display_name");
    provider.avatarUrl = staffText(json, "avatar_url");
    provider.introduction = staffText(json, "introduction");
    const Json *reason = JsonRead::firstPresent(json, { "review_reason", "reason", "verification_note" });
    provider.reviewReason = reason ? companionText(*reason) : QString();
    provider.acceptingOrders = JsonRead::lenientTrueOnly(json, "accepting_orders");
    provider.qualificationMode = staffText(json, "qualification_mode");
    provider.validUntil = staffDate(json, "valid_until");
    return provider;
}

CompanionServiceAppeal CompanionServiceAppeal::fromJson(const Json &json)
{
    return CompanionServiceAppeal { companionId(json), staffText(json, "status"), staffText(json, "reason"),
        staffText(json, "resolution") };
}

CompanionServiceHistory CompanionServiceHistory::fromJson(const Json &json)
{
    CompanionServiceHistory history;
    history.id = companionId(json);
    history.bookingId = staffText(json, "booking_id");
    history.productTitle = staffText(json, "product_title");
    history.status = staffText(json, "status");
    history.appeals = companionList(json, "appeals", &CompanionServiceAppeal::fromJson);
    history.startAt = staffDate(json, "start_at");
    history.endAt = staffDate(json, "end_at");
    history.providerIncomeMinor = companionInt(JsonRead::fieldOrNull(json, "provider_income_minor"));
    history.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return history;
}
