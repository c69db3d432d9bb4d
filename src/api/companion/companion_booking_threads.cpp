/*
 * Decodes the records found in a booking's own lists: schedule changes, messages and negotiated
 * cancellations. Each fromJson takes the id first, then copies the remaining fields through the
 * shared companion helpers. Most of the special handling is in the schedule change, which derives
 * its duration from the two instants and accepts either of two keys for the price difference. The
 * cancellation reads its amounts through strictOptionalInt, so an unreadable amount stays unset
 * instead of passing for a number.
 */
#include "api/companion/companion_booking_threads.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

// None for null and for anything that does not read as an integer.
std::optional<qint64> strictOptionalInt(const Json &json, std::string_view key)
{
    return JsonRead::toParsedInt(JsonRead::fieldOrNull(json, key));
}

} // namespace

CompanionChange CompanionChange::fromJson(const Json &json)
{
    CompanionChange change;
    change.id = companionId(json);
    change.version = companionIntField(json, "version");
    change.bookingId = companionTextField(json, "booking_id");
    change.status = companionTextField(json, "status");
    change.reason = companionTextField(json, "reason");
    change.startAt = companionDateField(json, "start_at");
    change.endAt = companionDateField(json, "end_at");
    change.expiresAt = companionDateField(json, "expires_at");
    change.createdAt = companionDateField(json, "created_at");
    change.buyerAccepted = JsonRead::lenientTrueOrOne(json, "buyer_accepted");
    change.providerAccepted = JsonRead::lenientTrueOrOne(json, "provider_accepted");
    change.providerDeltaMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "provider_delta_minor"));
    // The fallback for "duration_minutes", worked out before it is known whether that key is
    // there. It stays 0 when there is no end.
    qint64 spanMinutes = 0;
    if (change.endAt) {
        // Without a start the span runs from the end to itself.
        const Instant from = change.startAt.value_or(*change.endAt);
        // duration_cast drops the part of a minute: 10:00:00 to 11:30:45 gives 90. An end before
        // the start gives a negative span, so 10:00 to 09:00 is -60.
        spanMinutes = std::chrono::duration_cast<std::chrono::minutes>(*change.endAt - from).count();
    }
    change.durationMinutes = companionIntField(json, "duration_minutes", spanMinutes);
    // The list order is the priority. A null pointer means neither key is present, and the
    // difference is then 0.
    const Json *difference = JsonRead::firstPresent(json, { "difference_minor", "delta_minor" });
    change.differenceMinor = difference ? companionInt(*difference) : 0;
    change.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return change;
}

CompanionMessage CompanionMessage::fromJson(const Json &json)
{
    CompanionMessage message;
    message.id = companionId(json);
    message.text = companionTextField(json, "text");
    message.senderName = companionTextField(json, "sender_name");
    message.senderUserId = companionFirstText(json, { "sender_user_id", "sender_id" });
    message.createdAt = companionDateField(json, "created_at");
    return message;
}

CompanionCancellationRequest CompanionCancellationRequest::fromJson(const Json &json)
{
    CompanionCancellationRequest request;
    request.id = companionId(json);
    request.bookingId = companionTextField(json, "booking_id");
    request.status = companionTextField(json, "status");
    request.reason = companionTextField(json, "reason");
    request.version = companionIntField(json, "version");
    request.requestedAt = companionDateField(json, "requested_at");
    request.serviceStartedAt = companionDateField(json, "service_started_at");
    request.serviceEndedAt = companionDateField(json, "service_ended_at");
    // These three stay unset when missing, so a caller must handle "no amount" apart from an
    // amount of 0.
    request.payableMinor = strictOptionalInt(json, "payable_minor");
    request.refundMinor = strictOptionalInt(json, "refund_minor");
    request.providerIncomeMinor = strictOptionalInt(json, "provider_income_minor");
    request.allowedActions = companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
    return request;
}
