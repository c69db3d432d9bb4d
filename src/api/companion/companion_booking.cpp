/*
 * Decodes a booking with its nested provider, review, disputes, payments, refunds and events, and
 * answers two questions about it: whether a dispute is open and what its status is called. Scalar
 * fields go through lenient readers, while ids and nested lists are strict, so one bad nested
 * record can fail the entire booking. The queries work on the stored fields alone and can be
 * called in any order once decoding is done.
 */
#include "api/companion/companion_booking.h"

#include "api/companion/companion_labels.h"
#include "api/companion/companion_values.h"
#include "utils/json_read.h"

#include <algorithm>

namespace {

QString bookingText(const Json &json, std::string_view key)
{
    return JsonRead::lenientText(json, key);
}

qint64 bookingInt(const Json &json, std::string_view key)
{
    return JsonRead::lenientParsedInt(json, key);
}

// Gives none both for a missing key and for a text that is not a readable time, so callers cannot
// tell the two apart.
std::optional<Instant> bookingDate(const Json &json, std::string_view key)
{
    return JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, key));
}

} // namespace

// The flag and the list are independent sources. The flag alone suffices when the dispute list is
// empty, and one open dispute suffices when the flag is false.
bool CompanionBooking::hasOpenDispute() const
{
    return openDisputeFlag || std::any_of(disputes.begin(), disputes.end(), [](const CompanionDispute &dispute) {
        return dispute.isOpen();
    });
}

QString CompanionBooking::statusLabel() const
{
    // A BOOKED order gets the general wording here unless its service type is shanghai_disney,
    // which keeps the label from companionStatusLabel. Every other status goes to that function
    // whatever the service type.
    if (status == QStringLiteral("BOOKED") && serviceType != QStringLiteral("shanghai_disney"))
        return QStringLiteral("待服务");
    return companionStatusLabel(status);
}

CompanionBooking CompanionBooking::fromJson(const Json &json)
{
    CompanionBooking booking;
    booking.id = companionId(json);
    booking.sourceKind = bookingText(json, "source_kind");
    booking.pricingMode = bookingText(json, "pricing_mode");
    booking.serviceType = companionServiceType(json);
    booking.serviceLabel = bookingText(json, "service_label");
    booking.locationName = bookingText(json, "location_name");
    booking.timezone = bookingText(json, "timezone");
    // Covers an empty time zone only; a name that is present but unknown is kept as sent.
    if (booking.timezone.isEmpty())
        booking.timezone = QStringLiteral("Asia/Shanghai");
    booking.coverImageUrl = bookingText(json, "cover_image_url");
    booking.workflow = companionWorkflow(json);
    booking.version = bookingInt(json, "version");
    booking.status = bookingText(json, "status");
    booking.productTitle = bookingText(json, "product_title");
    booking.productId = bookingText(json, "product_id");
    booking.viewerRole = bookingText(json, "viewer_role");
    booking.providerName = bookingText(json, "provider_name");
    // Optional rather than empty text, so that "no such user or grant" stays distinct from an id.
    // The grant version below is a plain integer and means something only when the grant id is
    // set.
    booking.providerUserId = JsonRead::optionalText(json, "provider_user_id");
    booking.delegateGrantId = JsonRead::optionalText(json, "delegate_grant_id");
    booking.delegateGrantVersion = bookingInt(json, "delegate_grant_version");
    booking.startAt = bookingDate(json, "start_at");
    booking.endAt = bookingDate(json, "end_at");
    booking.holdExpiresAt = bookingDate(json, "hold_expires_at");
    booking.quoteExpiresAt = bookingDate(json, "quote_expires_at");
    booking.quoteExpired = JsonRead::lenientTrueOnly(json, "quote_expired");
    booking.holdExpired = JsonRead::lenientTrueOnly(json, "hold_expired");
    // Stored as the service sent it and not merged with the disputes decoded below;
    // hasOpenDispute() combines the two on each call.
    booking.openDisputeFlag = JsonRead::lenientTrueOnly(json, "has_open_dispute");
    booking.statusReason = bookingText(json, "status_reason");
    booking.cancellationReason = bookingText(json, "cancellation_reason");
    booking.serviceStartedAt = bookingDate(json, "service_started_at");
    booking.serviceEndedAt = bookingDate(json, "service_ended_at");
    booking.completedAt = bookingDate(json, "completed_at");
    // For these three sums none differs from 0: a refundedMinor of 0 says nothing was refunded,
    // none says the service gave no figure. The totals further down have no such distinction.
    booking.refundedMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "refunded_minor"));
    booking.pendingRefundMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "pending_refund_minor"));
    booking.paidMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "paid_minor"));
    booking.adults = bookingInt(json, "adults");
    booking.children = bookingInt(json, "children");
    booking.totalMinor = bookingInt(json, "total_minor");
    booking.payableMinor = bookingInt(json, "payable_minor");
    booking.providerIncomeMinor = bookingInt(json, "provider_income_minor");
    booking.durationMinutes = bookingInt(json, "duration_minutes");
    booking.maxAdults = bookingInt(json, "max_adults");
    booking.maxChildren = bookingInt(json, "max_children");
    booking.advanceMinutes = bookingInt(json, "advance_minutes");
    booking.notes = bookingText(json, "notes");
    booking.rules = bookingText(json, "rules");
    booking.contactName = bookingText(json, "contact_name");
    booking.contactPhone = bookingText(json, "contact_phone");
    // Takes the whole record because the result depends on the workflow as well as on the listed
    // actions. For other workflows the list stays empty, so can() is false for every action.
    booking.allowedActions = companionOrderActions(json);
    // Absent, null or non-object values leave the optional empty without an error. Once an object
    // is there, its own decoder applies, and what that throws ends the decoding of the booking.
    if (const Json &profile = JsonRead::fieldOrNull(json, "provider_profile"); profile.is_object())
        booking.providerProfile = CompanionProviderSummary::fromJson(profile);
    if (const Json &review = JsonRead::fieldOrNull(json, "review"); review.is_object())
        booking.review = CompanionReview::fromJson(review);
    // Lists are stricter than the two objects above: a key holding something other than a list
    // raises a type error. Each element goes through its type's own fromJson, so an element
    // without a required id also fails the booking.
    booking.disputes = companionList(json, "disputes", &CompanionDispute::fromJson);
    booking.paymentAttempts = companionList(json, "payment_attempts", &CompanionPayment::fromJson);
    booking.refunds = companionList(json, "refunds", &CompanionRefund::fromJson);
    booking.events = companionList(json, "events", &CompanionTimelineEvent::fromJson);
    return booking;
}
