#include "api/membership/membership_status.h"

#include "api/client/api_exception.h"
#include "utils/text.h"

namespace {

const Json &membershipFieldMember(const Json &object, const char *key)
{
    static const Json kMembershipFieldAbsent;
    const auto found = object.find(key);
    return found == object.end() ? kMembershipFieldAbsent : *found;
}

bool membershipFieldHas(const Json &object, const char *key)
{
    // A null member counts as absent: optional facts are often written as null.
    return !membershipFieldMember(object, key).is_null();
}

const Json &membershipFieldObject(const Json &value)
{
    if (!value.is_object())
        throwMembershipPaymentDataError();
    return value;
}

QString membershipFieldText(const Json &object, const char *key)
{
    const Json &value = membershipFieldMember(object, key);
    if (!value.is_string())
        throwMembershipPaymentDataError();
    const QString text = QString::fromStdString(value.get<std::string>());
    if (Text::trim(text).isEmpty())
        throwMembershipPaymentDataError();
    return text;
}

std::optional<QString> membershipFieldOptionalText(const Json &object, const char *key)
{
    return membershipFieldHas(object, key) ? std::optional<QString>(membershipFieldText(object, key)) : std::nullopt;
}

bool membershipFieldBool(const Json &object, const char *key)
{
    const Json &value = membershipFieldMember(object, key);
    if (!value.is_boolean())
        throwMembershipPaymentDataError();
    return value.get<bool>();
}

std::optional<bool> membershipFieldOptionalBool(const Json &object, const char *key)
{
    return membershipFieldHas(object, key) ? std::optional<bool>(membershipFieldBool(object, key)) : std::nullopt;
}

bool membershipFieldHasZone(const QString &text)
{
    // A zone designator ends the text: "Z", or a numeric offset after the time of day.
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z')))
        return true;
    const qsizetype timeAt = text.indexOf(QLatin1Char('T')) >= 0 ? text.indexOf(QLatin1Char('T')) : text.indexOf(QLatin1Char(' '));
    if (timeAt < 0)
        return false;
    const qsizetype sign = std::max(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    return sign > timeAt;
}

Instant membershipFieldDate(const Json &object, const char *key)
{
    const QString text = membershipFieldText(object, key);
    const std::optional<Instant> parsed = Instant::parseIso(Text::trim(text));
    if (!parsed || !membershipFieldHasZone(Text::trim(text)))
        throwMembershipPaymentDataError();
    return *parsed;
}

std::optional<Instant> membershipFieldOptionalDate(const Json &object, const char *key)
{
    return membershipFieldHas(object, key) ? std::optional<Instant>(membershipFieldDate(object, key)) : std::nullopt;
}

MembershipInterval membershipFieldInterval(const Json &value)
{
    const Json &object = membershipFieldObject(value);
    MembershipInterval interval { membershipFieldDate(object, "start"), membershipFieldDate(object, "end") };
    if (!(interval.start < interval.end))
        throwMembershipPaymentDataError();
    return interval;
}

const Json &membershipFieldList(const Json &object, const char *key)
{
    const Json &value = membershipFieldMember(object, key);
    if (!value.is_array())
        throwMembershipPaymentDataError();
    return value;
}

QString membershipFieldChannel(const Json &object)
{
    const QString channel = membershipFieldText(object, "channel");
    if (channel != u"apple_iap" && channel != u"wechat_app" && channel != u"alipay_app")
        throwMembershipPaymentDataError();
    return channel;
}

MembershipSource membershipFieldSource(const Json &value)
{
    const Json &object = membershipFieldObject(value);
    MembershipSource source;
    const bool hasStart = membershipFieldHas(object, "start");
    const bool hasEnd = membershipFieldHas(object, "end");
    if (hasStart && hasEnd) {
        const MembershipInterval interval = membershipFieldInterval(object);
        source.start = interval.start;
        source.end = interval.end;
    }
    source.orderId = membershipFieldText(object, "order_id");
    source.channel = membershipFieldChannel(object);
    source.trial = membershipFieldBool(object, "trial");
    source.autoRenew = membershipFieldOptionalBool(object, "auto_renew");
    source.sourceState = membershipFieldText(object, "source_state");
    if ((!hasStart || !hasEnd) && (hasStart || hasEnd || source.sourceState != u"quarantined"))
        throwMembershipPaymentDataError();
    return source;
}

AppleSubscriptionFacts membershipFieldApple(const Json &value)
{
    const Json &object = membershipFieldObject(value);
    return { membershipFieldOptionalBool(object, "auto_renew"), membershipFieldOptionalText(object, "billing_state"),
        membershipFieldOptionalText(object, "pending_product_id"), membershipFieldOptionalDate(object, "pending_effective_at") };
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
    const Json &object = membershipFieldObject(data);
    MembershipStatus status;
    status.entitlementRevision = membershipFieldText(object, "entitlement_revision");
    status.serverTime = membershipFieldDate(object, "server_time");
    status.activeNow = membershipFieldBool(object, "active_now");
    status.purchaseEligible = membershipFieldBool(object, "purchase_eligible");
    status.purchaseReason = membershipFieldOptionalText(object, "purchase_reason");
    if (membershipFieldHas(object, "current_contiguous_interval"))
        status.currentContiguousInterval = membershipFieldInterval(membershipFieldMember(object, "current_contiguous_interval"));
    for (const Json &element : membershipFieldList(object, "future_intervals"))
        status.futureIntervals.append(membershipFieldInterval(element));
    for (const Json &element : membershipFieldList(object, "sources"))
        status.sources.append(membershipFieldSource(element));
    status.nextTransitionAt = membershipFieldOptionalDate(object, "next_transition_at");
    if (membershipFieldHas(object, "apple_subscription"))
        status.appleSubscription = membershipFieldApple(membershipFieldMember(object, "apple_subscription"));
    status.displayEnvironment = std::move(displayEnvironment);

    if (status.activeNow != status.currentContiguousInterval.has_value())
        throwMembershipPaymentDataError();
    if (status.currentContiguousInterval && !status.currentContiguousInterval->contains(status.serverTime))
        throwMembershipPaymentDataError();
    std::optional<Instant> previousEnd
        = status.currentContiguousInterval ? std::optional(status.currentContiguousInterval->end) : std::nullopt;
    for (const MembershipInterval &interval : status.futureIntervals) {
        if (!(interval.start > status.serverTime) || (previousEnd && !(interval.start > *previousEnd)))
            throwMembershipPaymentDataError();
        previousEnd = interval.end;
    }
    return status;
}
