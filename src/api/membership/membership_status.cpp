#include "api/membership/membership_status.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_purchase_read.h"

namespace mpr = MembershipPurchaseRead;

namespace {


MembershipSource membershipSourceFrom(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    MembershipSource source;
    const bool hasStart = mpr::has(object, "start");
    const bool hasEnd = mpr::has(object, "end");
    if (hasStart && hasEnd) {
        const MembershipInterval interval = mpr::decodeInterval(object);
        source.start = interval.start;
        source.end = interval.end;
    }
    source.orderId = mpr::textField(object, "order_id");
    source.channel = MembershipPurchaseWire::channelWire(mpr::paymentChannel(mpr::member(object, "channel")));
    source.trial = mpr::boolField(object, "trial");
    source.autoRenew = mpr::optionalBool(object, "auto_renew");
    source.sourceState = mpr::textField(object, "source_state");
    if ((!hasStart || !hasEnd) && (hasStart || hasEnd || source.sourceState != u"quarantined"))
        mpr::replyError();
    return source;
}

AppleSubscriptionFacts appleFactsFrom(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    return { mpr::optionalBool(object, "auto_renew"), mpr::optionalText(object, "billing_state"),
        mpr::optionalText(object, "pending_product_id"), mpr::optionalDate(object, "pending_effective_at") };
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

MembershipStatus MembershipStatus::decode(const Json &data, std::optional<QString> displayEnvironment)
{
    const Json &object = mpr::purchaseObject(data);
    MembershipStatus status;
    status.entitlementRevision = mpr::textField(object, "entitlement_revision");
    status.serverTime = mpr::dateField(object, "server_time");
    status.activeNow = mpr::boolField(object, "active_now");
    status.purchaseEligible = mpr::boolField(object, "purchase_eligible");
    status.purchaseReason = mpr::optionalText(object, "purchase_reason");
    if (mpr::has(object, "current_contiguous_interval"))
        status.currentContiguousInterval = mpr::decodeInterval(mpr::member(object, "current_contiguous_interval"));
    for (const Json &element : mpr::listField(object, "future_intervals"))
        status.futureIntervals.append(mpr::decodeInterval(element));
    for (const Json &element : mpr::listField(object, "sources"))
        status.sources.append(membershipSourceFrom(element));
    status.nextTransitionAt = mpr::optionalDate(object, "next_transition_at");
    if (mpr::has(object, "apple_subscription"))
        status.appleSubscription = appleFactsFrom(mpr::member(object, "apple_subscription"));
    status.displayEnvironment = std::move(displayEnvironment);

    if (status.activeNow != status.currentContiguousInterval.has_value())
        mpr::replyError();
    if (status.currentContiguousInterval && !status.currentContiguousInterval->contains(status.serverTime))
        mpr::replyError();
    std::optional<Instant> previousEnd
        = status.currentContiguousInterval ? std::optional(status.currentContiguousInterval->end) : std::nullopt;
    for (const MembershipInterval &interval : status.futureIntervals) {
        if (!(interval.start > status.serverTime) || (previousEnd && !(interval.start > *previousEnd)))
            mpr::replyError();
        previousEnd = interval.end;
    }
    return status;
}
