#include "api/companion/companion_booking_fields.h"

#include "api/companion/companion_labels.h"
#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

QString bookingFieldText(const Json &json, std::string_view key)
{
    return JsonRead::lenientText(json, key);
}

std::optional<Instant> bookingFieldDate(const Json &json, std::string_view key)
{
    return JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, key));
}

QString joinedLanguages(const Json &value)
{
    if (!value.is_array())
        return JsonRead::lenientText(value);
    QStringList texts;
    for (const Json &element : value) {
        if (element.is_string())
            texts.append(JsonRead::fromStd(element.get<std::string>()));
    }
    return texts.join(QStringLiteral("、"));
}

} // namespace

CompanionReview CompanionReview::fromJson(const Json &json)
{
    (void)companionId(json);
    CompanionReview review;
    review.rating = JsonRead::lenientParsedInt(json, "rating");
    review.content = bookingFieldText(json, "content");
    review.createdAt = bookingFieldDate(json, "created_at");
    return review;
}

CompanionProviderSummary CompanionProviderSummary::fromJson(const Json &json)
{
    CompanionProviderSummary summary;
    summary.avatarUrl = bookingFieldText(json, "avatar_url");
    summary.displayName = bookingFieldText(json, "display_name");
    summary.introduction = bookingFieldText(json, "introduction");
    summary.languages = joinedLanguages(JsonRead::fieldOrNull(json, "languages"));
    summary.qualificationMode = bookingFieldText(json, "qualification_mode");
    summary.validUntil = bookingFieldDate(json, "valid_until");
    summary.reviewCount = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "review_count"));
    const Json &rating = JsonRead::fieldOrNull(json, "rating_average");
    if (!rating.is_null())
        summary.ratingAverage = JsonRead::toDouble(rating);
    summary.recentReviews = companionList(json, "recent_reviews", &CompanionReview::fromJson);
    return summary;
}

CompanionPaymentParameters CompanionPaymentParameters::fromJson(const Json &json)
{
    CompanionPaymentParameters parameters;
    parameters.appId = bookingFieldText(json, "app_id");
    parameters.partnerId = bookingFieldText(json, "partner_id");
    parameters.prepayId = bookingFieldText(json, "prepay_id");
    parameters.packageValue = bookingFieldText(json, "package_value");
    parameters.nonceStr = bookingFieldText(json, "nonce_str");
    parameters.sign = bookingFieldText(json, "sign");
    parameters.orderString = bookingFieldText(json, "order_string");
    parameters.timestamp = JsonRead::lenientParsedInt(json, "timestamp");
    return parameters;
}

CompanionPayment CompanionPayment::fromJson(const Json &json)
{
    CompanionPayment payment;
    payment.id = companionId(json);
    payment.status = bookingFieldText(json, "status");
    payment.channel = bookingFieldText(json, "channel");
    payment.amountMinor = JsonRead::lenientParsedInt(json, "amount_minor");
    payment.expiresAt = bookingFieldDate(json, "expires_at");
    payment.changeId = JsonRead::optionalText(json, "change_id");
    payment.createdAt = bookingFieldDate(json, "created_at");
    payment.paidAt = bookingFieldDate(json, "paid_at");
    payment.updatedAt = bookingFieldDate(json, "updated_at");
    const Json &launch = JsonRead::fieldOrNull(json, "launch_parameters");
    payment.launchParameters = CompanionPaymentParameters::fromJson(launch.is_object() ? launch : Json::object());
    return payment;
}

CompanionRefund CompanionRefund::fromJson(const Json &json)
{
    CompanionRefund refund;
    refund.id = companionId(json);
    refund.status = bookingFieldText(json, "status");
    refund.amountMinor = JsonRead::lenientParsedInt(json, "amount_minor");
    refund.reason = bookingFieldText(json, "reason");
    refund.paymentId = JsonRead::optionalText(json, "payment_id");
    refund.channel = JsonRead::optionalText(json, "channel");
    refund.createdAt = bookingFieldDate(json, "created_at");
    refund.updatedAt = bookingFieldDate(json, "updated_at");
    return refund;
}

bool CompanionDispute::isOpen() const
{
    return status == QStringLiteral("open") || status == QStringLiteral("review_pending");
}

QString CompanionDispute::statusLabel() const
{
    if (status == QStringLiteral("open"))
        return QStringLiteral("平台处理中");
    if (status == QStringLiteral("review_pending"))
        return QStringLiteral("等待复核");
    if (status == QStringLiteral("resolved"))
        return QStringLiteral("已处理");
    if (status == QStringLiteral("closed"))
        return QStringLiteral("已关闭");
    return QStringLiteral("状态待核验");
}

CompanionDispute CompanionDispute::fromJson(const Json &json)
{
    CompanionDispute dispute;
    dispute.id = companionId(json);
    dispute.status = bookingFieldText(json, "status");
    dispute.reason = bookingFieldText(json, "reason");
    dispute.resolutionText = bookingFieldText(json, "resolution_text");
    dispute.refundMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "refund_minor"));
    dispute.createdAt = bookingFieldDate(json, "created_at");
    dispute.updatedAt = bookingFieldDate(json, "updated_at");
    return dispute;
}

CompanionTimelineEvent CompanionTimelineEvent::fromJson(const Json &json)
{
    CompanionTimelineEvent event;
    event.createdAt = bookingFieldDate(json, "created_at");
    const Json &description = JsonRead::fieldOrNull(json, "description");
    if (!description.is_null()) {
        event.text = JsonRead::lenientText(description);
        return event;
    }
    QString code;
    for (const std::string_view key :
        { std::string_view("action"), std::string_view("type"), std::string_view("event_type") }) {
        const Json &value = JsonRead::fieldOrNull(json, key);
        if (!value.is_null()) {
            code = JsonRead::lenientText(value);
            break;
        }
    }
    event.text = companionEventLabel(code);
    return event;
}
