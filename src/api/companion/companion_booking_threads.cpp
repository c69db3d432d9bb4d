#include "api/companion/companion_booking_threads.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

QString threadText(const Json &json, std::string_view key)
{
    return companionText(JsonRead::fieldOrNull(json, key));
}

qint64 threadInt(const Json &json, std::string_view key, qint64 fallback = 0)
{
    return companionInt(JsonRead::fieldOrNull(json, key), fallback);
}

std::optional<Instant> threadDate(const Json &json, std::string_view key)
{
    return companionDate(JsonRead::fieldOrNull(json, key));
}

// None for null and for anything that does not read as an integer.
std::optional<qint64> strictOptionalInt(const Json &json, std::string_view key)
{
    return JsonRead::toParsedInt(JsonRead::fieldOrNull(json, key));
}

// The first present key's text, "" when none is.
QString firstPresentText(const Json &json, std::initializer_list<std::string_view> keys)
{
    const Json *value = JsonRead::firstPresent(json, keys);
    return value ? companionText(*value) : QString();
}

} // namespace

CompanionChange CompanionChange::fromJson(const Json &json)
{
    CompanionChange change;
    change.id = companionId(json);
    change.version = threadInt(json, "version");
    change.bookingId = threadText(json, "booking_id");
    change.status = threadText(json, "status");
    change.reason = threadText(json, "reason");
    change.startAt = threadDate(json, "start_at");
    change.endAt = threadDate(json, "end_at");
    change.expiresAt = threadDate(json, "expires_at");
    change.createdAt = threadDate(json, "created_at");
    change.buyerAccepted = JsonRead::lenientTrueOrOne(json, "buyer_accepted");
    change.providerAccepted = JsonRead::lenientTrueOrOne(json, "provider_accepted");
    change.providerDeltaMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "provider_delta_minor"));
    qint64 spanMinutes = 0;
    if (change.endAt) {
        // Without a start the span runs from the end to itself.
        const Instant from = change.startAt.value_or(*change.endAt);
        spanMinutes = std::chrono::duration_cast<std::chrono::minutes>(*change.endAt - from).count();
    }
    change.durationMinutes = threadInt(json, "duration_minutes", spanMinutes);
    const Json *difference = JsonRead::firstPresent(json, { "difference_minor", "delta_minor" });
    change.differenceMinor = difference ? companionInt(*difference) : 0;
    change.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return change;
}

CompanionMessage CompanionMessage::fromJson(const Json &json)
{
    CompanionMessage message;
    message.id = companionId(json);
    message.text = threadText(json, "text");
    message.senderName = threadText(json, "sender_name");
    message.senderUserId = firstPresentText(json, { "sender_user_id", "sender_id" });
    message.createdAt = threadDate(json, "created_at");
    return message;
}

CompanionCancellationRequest CompanionCancellationRequest::fromJson(const Json &json)
{
    CompanionCancellationRequest request;
    request.id = companionId(json);
    request.bookingId = threadText(json, "booking_id");
    request.status = threadText(json, "status");
    request.reason = threadText(json, "reason");
    request.version = threadInt(json, "version");
    request.requestedAt = threadDate(json, "requested_at");
    request.serviceStartedAt = threadDate(json, "service_started_at");
    request.serviceEndedAt = threadDate(json, "service_ended_at");
    request.payableMinor = strictOptionalInt(json, "payable_minor");
    request.refundMinor = strictOptionalInt(json, "refund_minor");
    request.providerIncomeMinor = strictOptionalInt(json, "provider_income_minor");
    request.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return request;
}
