/*
 * Decodes a membership reply into a MembershipStatus, or rejects it as a whole.
 * MembershipStatus::decode first reads the fields with the help of the interval, source and Apple
 * readers, then checks the intervals against the server time and each other. Malformed fields
 * surface as JsonFormatError, which decode turns into the payment data ApiException; broken
 * cross-field rules throw that exception directly.
 */
#include "api/membership/membership_status.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_enums.h"
#include "utils/json_read.h"

MembershipInterval MembershipInterval::read(const Json &object)
{
    const Instant start = JsonRead::requireZonedInstant(object, "start");
    const Instant end = JsonRead::requireZonedInstant(object, "end");
    // An empty interval, with start equal to end, is refused too.
    if (!(start < end))
        JsonRead::raiseFieldFormatError("start", "must precede the end");
    return { start, end };
}

namespace {


MembershipSource membershipSourceFrom(const Json &object)
{
    MembershipSource source;
    const bool hasStart = JsonRead::findPresent(object, "start") != nullptr;
    const bool hasEnd = JsonRead::findPresent(object, "end") != nullptr;
    // The interval is read only when both ends are there; the check at the end of the function
    // deals with a missing one.
    if (hasStart && hasEnd) {
        const MembershipInterval interval = MembershipInterval::read(object);
        source.start = interval.start;
        source.end = interval.end;
    }
    source.orderId = JsonRead::requireNonBlankString(object, "order_id");
    // Going through the enum and back to its wire text lets only known channels into the record.
    source.channel = MembershipPurchaseWire::channelWire(JsonRead::requireEnum(MembershipPurchaseWire::kPaymentChannels, object, "channel"));
    source.trial = JsonRead::requireBool(object, "trial");
    source.autoRenew = JsonRead::optionalBoolStrict(object, "auto_renew");
    source.sourceState = JsonRead::requireNonBlankString(object, "source_state");
    // Both ends must be given, or neither, and neither is accepted only for "quarantined". A lone
    // start fails even in that state, while a quarantined source with both ends passes.
    if ((!hasStart || !hasEnd) && (hasStart || hasEnd || source.sourceState != u"quarantined"))
        throwMembershipPaymentDataError();
    return source;
}

AppleSubscriptionFacts appleFactsFrom(const Json &object)
{
    return { JsonRead::optionalBoolStrict(object, "auto_renew"), JsonRead::nonBlankStringIfPresent(object, "billing_state"),
        JsonRead::nonBlankStringIfPresent(object, "pending_product_id"), JsonRead::zonedInstantIfPresent(object, "pending_effective_at") };
}

} // namespace

QString membershipPaymentDataErrorMessage()
{
    return QStringLiteral("会员支付数据暂时无法读取，请重试");
}

void throwMembershipPaymentDataError()
{
    throw ApiException(ApiExceptionType::invalidResponse, membershipPaymentDataErrorMessage());
}

MembershipStatus MembershipStatus::decode(const Json &object, std::optional<QString> displayEnvironment)
try {
    MembershipStatus status;
    status.entitlementRevision = JsonRead::requireNonBlankString(object, "entitlement_revision");
    status.serverTime = JsonRead::requireZonedInstant(object, "server_time");
    status.activeNow = JsonRead::requireBool(object, "active_now");
    status.purchaseEligible = JsonRead::requireBool(object, "purchase_eligible");
    status.purchaseReason = JsonRead::nonBlankStringIfPresent(object, "purchase_reason");
    if (JsonRead::findPresent(object, "current_contiguous_interval"))
        status.currentContiguousInterval = MembershipInterval::read(JsonRead::requireObject(object, "current_contiguous_interval"));
    for (const Json &element : JsonRead::requireArray(object, "future_intervals"))
        status.futureIntervals.append(MembershipInterval::read(element));
    for (const Json &element : JsonRead::requireArray(object, "sources"))
        status.sources.append(membershipSourceFrom(element));
    status.nextTransitionAt = JsonRead::zonedInstantIfPresent(object, "next_transition_at");
    if (JsonRead::findPresent(object, "apple_subscription"))
        status.appleSubscription = appleFactsFrom(JsonRead::requireObject(object, "apple_subscription"));
    status.displayEnvironment = std::move(displayEnvironment);

    // The flag and the interval must agree: active without a current interval is refused, and so
    // is an interval while inactive.
    if (status.activeNow != status.currentContiguousInterval.has_value())
        throwMembershipPaymentDataError();
    // The end is exclusive, so a server time of 10:00 does not fit an interval from 09:00 to
    // 10:00.
    if (status.currentContiguousInterval && !status.currentContiguousInterval->contains(status.serverTime))
        throwMembershipPaymentDataError();
    // Future intervals must come in time order with a real gap between neighbours. With a current
    // interval of 1 to 10 and server time 5, 12 to 20 passes, but 20 to 30 after it fails, since
    // 20 is not later than 20. Without a current interval, the first one only has to start after
    // the server time.
    std::optional<Instant> previousEnd
        = status.currentContiguousInterval ? std::optional(status.currentContiguousInterval->end) : std::nullopt;
    for (const MembershipInterval &interval : status.futureIntervals) {
        if (!(interval.start > status.serverTime) || (previousEnd && !(interval.start > *previousEnd)))
            throwMembershipPaymentDataError();
        previousEnd = interval.end;
    }
    // The handler below catches only format errors, so the ApiException thrown by the checks above
    // leaves unchanged.
    return status;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
