/*
 * Turns the JSON of a booking's nested records into plain value structs, one static fromJson per
 * type. Each starts from a default-constructed struct and fills it field by field through the
 * shared companion and JsonRead helpers, so the rules for odd input sit in those helpers rather
 * than here. Nested records are decoded by their own fromJson: a provider summary reads its
 * reviews that way, and a payment its launch parameters. Payments, refunds, disputes and reviews
 * go through companionId, while the provider summary, launch parameters and timeline events do
 * without an id. No state is shared between calls.
 */
#include "api/companion/companion_booking_fields.h"

#include "api/companion/companion_labels.h"
#include "api/companion/companion_values.h"
#include "utils/json_read.h"

namespace {

// Inside an array, elements that are not strings are skipped without an error: ["中文", 3,
// "English"] gives "中文、English", and an empty array gives an empty text. Anything that is not an
// array goes whole to the lenient text reader.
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

// The companionId call stands for its check alone and its result is dropped. Taking it out as
// unused would let reviews without an id through.
CompanionReview CompanionReview::fromJson(const Json &json)
{
    (void)companionId(json);
    CompanionReview review;
    review.rating = JsonRead::lenientParsedInt(json, "rating");
    review.content = companionTextField(json, "content");
    review.createdAt = companionDateField(json, "created_at");
    return review;
}

CompanionProviderSummary CompanionProviderSummary::fromJson(const Json &json)
{
    CompanionProviderSummary summary;
    summary.avatarUrl = companionTextField(json, "avatar_url");
    summary.displayName = companionTextField(json, "display_name");
    summary.introduction = companionTextField(json, "introduction");
    summary.languages = joinedLanguages(JsonRead::fieldOrNull(json, "languages"));
    summary.qualificationMode = companionTextField(json, "qualification_mode");
    summary.validUntil = companionDateField(json, "valid_until");
    // Optional, so that a missing count can be told from a count of 0.
    summary.reviewCount = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "review_count"));
    const Json &rating = JsonRead::fieldOrNull(json, "rating_average");
    // A null average leaves the optional unset, which keeps "no rating" apart from an average of
    // 0.
    if (!rating.is_null())
        summary.ratingAverage = JsonRead::toDouble(rating);
    summary.recentReviews = companionList(json, "recent_reviews", &CompanionReview::fromJson);
    return summary;
}

CompanionPaymentParameters CompanionPaymentParameters::fromJson(const Json &json)
{
    CompanionPaymentParameters parameters;
    parameters.appId = companionTextField(json, "app_id");
    parameters.partnerId = companionTextField(json, "partner_id");
    parameters.prepayId = companionTextField(json, "prepay_id");
    parameters.packageValue = companionTextField(json, "package_value");
    parameters.nonceStr = companionTextField(json, "nonce_str");
    parameters.sign = companionTextField(json, "sign");
    parameters.orderString = companionTextField(json, "order_string");
    parameters.timestamp = JsonRead::lenientParsedInt(json, "timestamp");
    return parameters;
}

CompanionPayment CompanionPayment::fromJson(const Json &json)
{
    CompanionPayment payment;
    payment.id = companionId(json);
    payment.status = companionTextField(json, "status");
    payment.channel = companionTextField(json, "channel");
    payment.amountMinor = JsonRead::lenientParsedInt(json, "amount_minor");
    payment.expiresAt = companionDateField(json, "expires_at");
    payment.changeId = JsonRead::optionalText(json, "change_id");
    payment.createdAt = companionDateField(json, "created_at");
    payment.paidAt = companionDateField(json, "paid_at");
    payment.updatedAt = companionDateField(json, "updated_at");
    const Json &launch = JsonRead::fieldOrNull(json, "launch_parameters");
    // Anything but an object is replaced by an empty one, so a payment without launch parameters
    // still decodes, with its parameters read from no keys at all. Either branch yields a
    // temporary that lives until the end of this statement, long enough for the nested decoder to
    // fill its own struct.
    payment.launchParameters = CompanionPaymentParameters::fromJson(launch.is_object() ? launch : Json::object());
    return payment;
}

CompanionRefund CompanionRefund::fromJson(const Json &json)
{
    CompanionRefund refund;
    refund.id = companionId(json);
    refund.status = companionTextField(json, "status");
    refund.amountMinor = JsonRead::lenientParsedInt(json, "amount_minor");
    refund.reason = companionTextField(json, "reason");
    refund.paymentId = JsonRead::optionalText(json, "payment_id");
    refund.channel = JsonRead::optionalText(json, "channel");
    refund.createdAt = companionDateField(json, "created_at");
    refund.updatedAt = companionDateField(json, "updated_at");
    return refund;
}

// Compares the exact status text, so a status this code does not know counts as not open, even
// though statusLabel() still shows a label for it. A new waiting status has to be added to both
// methods.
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
    // Reached for an empty status as well as an unknown one.
    return QStringLiteral("状态待核验");
}

CompanionDispute CompanionDispute::fromJson(const Json &json)
{
    CompanionDispute dispute;
    dispute.id = companionId(json);
    dispute.status = companionTextField(json, "status");
    dispute.reason = companionTextField(json, "reason");
    dispute.resolutionText = companionTextField(json, "resolution_text");
    // Kept optional, so a dispute with no refund amount differs from one with a refund of 0.
    dispute.refundMinor = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "refund_minor"));
    dispute.createdAt = companionDateField(json, "created_at");
    dispute.updatedAt = companionDateField(json, "updated_at");
    return dispute;
}

CompanionTimelineEvent CompanionTimelineEvent::fromJson(const Json &json)
{
    CompanionTimelineEvent event;
    event.createdAt = companionDateField(json, "created_at");
    const Json &description = JsonRead::fieldOrNull(json, "description");
    // The test is for null, not for emptiness: a description that is an empty text still wins and
    // leaves the event without a label.
    if (!description.is_null()) {
        event.text = JsonRead::lenientText(description);
        return event;
    }
    QString code;
    // The first key that is not null ends the search, so the order here is the priority. With
    // "action" null and "type" set to "paid", the code becomes "paid" and "event_type" is not
    // looked at.
    for (const std::string_view key :
        { std::string_view("action"), std::string_view("type"), std::string_view("event_type") }) {
        const Json &value = JsonRead::fieldOrNull(json, key);
        if (!value.is_null()) {
            code = JsonRead::lenientText(value);
            break;
        }
    }
    // With none of the three keys present, the label is looked up for an empty code.
    event.text = companionEventLabel(code);
    return event;
}
