/*
 * Turns the JSON replies of the support routes into records that hold only checked values. Each
 * decoder first demands an object, then pulls its fields through the strict readers below, which
 * throw instead of filling in a default, and last tests the rules that tie several fields
 * together. Topic and status texts become enum values through two constant tables, which also
 * serve the way back to text. A throw anywhere drops the half-filled local record, so callers get
 * a complete one or an exception.
 */
#include "api/membership/membership_support_records.h"

#include "api/client/api_exception.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QSet>

#include <array>
#include <utility>

namespace {

struct SupportTopicRow {
    SupportTopic topic;
    const char *wire;
    const char *label;
};

// Row order matters: allTopics() returns the topics in this order. A topic without a row would
// have empty wire text and an empty label, and its wire text would be refused in replies, so a new
// enumerator needs a row here and a larger array size.
constexpr std::array<SupportTopicRow, 6> kSupportTopicRows { {
    { SupportTopic::paymentDelivery, "payment_delivery", "扣款与会员交付" },
    { SupportTopic::restoreOwnership, "restore_ownership", "恢复购买与归属" },
    { SupportTopic::refund, "refund", "退款问题" },
    { SupportTopic::subscriptionManagement, "subscription_management", "订阅管理" },
    { SupportTopic::membershipIntervals, "membership_intervals", "会员有效时段" },
    { SupportTopic::other, "other", "其他会员问题" },
} };

constexpr std::array<std::pair<SupportStatus, const char *>, 5> kSupportStatusRows { {
    { SupportStatus::received, "received" },
    { SupportStatus::processing, "processing" },
    { SupportStatus::needsInformation, "needs_information" },
    { SupportStatus::replied, "replied" },
    { SupportStatus::closed, "closed" },
} };

// The shared field readers; every broken rule is the support data error.
const Json &supportObject(const Json &value)
{
    if (!value.is_object())
        throwMembershipSupportDataError();
    return value;
}

// An empty array passes; only a missing field or another type throws. Callers that need at least
// one entry test that themselves.
const Json &supportList(const Json &object, std::string_view key)
{
    const Json *list = JsonRead::find(object, key);
    if (!list || !list->is_array())
        throwMembershipSupportDataError();
    return *list;
}

// An empty string counts as broken, the same as a missing field, so the texts read here hold at
// least one character. No trimming takes place: a single space passes.
QString supportText(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_string() || value->get_ref<const std::string &>().empty())
        throwMembershipSupportDataError();
    return JsonRead::fromStd(value->get_ref<const std::string &>());
}

std::optional<QString> supportOptional(const Json &object, std::string_view key)
{
    // Only absence gives nullopt. Once the field counts as present it must pass supportText, so ""
    // or a number is an error and not a quiet "no value".
    if (!JsonRead::findPresent(object, key))
        return std::nullopt;
    return supportText(object, key);
}

Instant supportDate(const Json &object, std::string_view key)
{
    const QString text = supportText(object, key);
    const std::optional<Instant> parsed = Instant::parseIso(text);
    // A time that parses but carries no zone is refused too, because it does not name one definite
    // moment and could not be compared reliably with the other dates.
    if (!parsed || !JsonRead::textHasZone(text))
        throwMembershipSupportDataError();
    return *parsed;
}

qint64 supportPositive(const Json &object)
{
    const Json *value = JsonRead::find(object, "version");
    // is_number_integer() is also true for unsigned values, so the upper bound is tested before
    // the conversion to a signed type: 9223372036854775807 passes, 9223372036854775808 throws. A
    // 3.0 is a float and is refused here as well.
    if (!value || !(value->is_number_integer()) || (value->is_number_unsigned() && value->get<quint64>() > quint64(INT64_MAX)))
        throwMembershipSupportDataError();
    const qint64 version = value->get<qint64>();
    if (version <= 0)
        throwMembershipSupportDataError();
    return version;
}

bool supportBool(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_boolean())
        throwMembershipSupportDataError();
    return value->get<bool>();
}

SupportTopic supportTopic(const Json &value)
{
    if (!value.is_string())
        throwMembershipSupportDataError();
    const std::optional<SupportTopic> topic = SupportWire::topicFromWire(JsonRead::fromStd(value.get_ref<const std::string &>()));
    if (!topic)
        throwMembershipSupportDataError();
    return *topic;
}

// Unlike the readers above, a mismatch gives false and does not throw, which lets the caller join
// several comparisons in one condition. The type counts too: 2000 matches an expected 2000, but
// 2000.0 and "2000" do not.
bool supportIntegerEquals(const Json &object, std::string_view key, qint64 expected)
{
    const Json &value = JsonRead::fieldOrNull(object, key);
    return value.is_number_integer() && !(value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX))
        && value.get<qint64>() == expected;
}

} // namespace

namespace SupportWire {

const QList<SupportTopic> &allTopics()
{
    // Filled from the table on the first call and kept until the program ends, so the returned
    // reference stays valid for callers.
    static const QList<SupportTopic> topics = [] {
        QList<SupportTopic> list;
        for (const SupportTopicRow &row : kSupportTopicRows)
            list.append(row.topic);
        return list;
    }();
    return topics;
}

QString topicWire(SupportTopic topic)
{
    for (const SupportTopicRow &row : kSupportTopicRows) {
        if (row.topic == topic)
            return QString::fromLatin1(row.wire);
    }
    return {};
}

QString topicLabel(SupportTopic topic)
{
    // The labels hold Chinese text and need UTF-8 decoding; the wire names are plain ASCII, for
    // which Latin-1 is enough.
    for (const SupportTopicRow &row : kSupportTopicRows) {
        if (row.topic == topic)
            return QString::fromUtf8(row.label);
    }
    return {};
}

// The match is exact and case-sensitive: "refund" gives SupportTopic::refund, "Refund" gives
// nullopt. supportTopic() turns that nullopt into the data error.
std::optional<SupportTopic> topicFromWire(const QString &wire)
{
    for (const SupportTopicRow &row : kSupportTopicRows) {
        if (wire == QLatin1String(row.wire))
            return row.topic;
    }
    return std::nullopt;
}

QString statusWire(SupportStatus status)
{
    for (const auto &[value, wire] : kSupportStatusRows) {
        if (value == status)
            return QString::fromLatin1(wire);
    }
    return {};
}

std::optional<SupportStatus> statusFromWire(const QString &wire)
{
    for (const auto &[value, text] : kSupportStatusRows) {
        if (wire == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace SupportWire

QString membershipSupportDataErrorMessage()
{
    return QStringLiteral("暂时无法确认购买支持信息，请重试");
}

// The readers use their pointers and optionals right after the failed-check branch, so this must
// never return. Every failure carries the same type and message, which means a handler cannot tell
// from them which field was wrong.
void throwMembershipSupportDataError()
{
    throw ApiException(ApiExceptionType::invalidResponse, membershipSupportDataErrorMessage());
}

// "unavailable_reason" is read only for its check: a present but empty or non-text value fails the
// reply, and a good one is dropped.
SupportCapabilities SupportCapabilities::decode(const Json &data)
{
    const Json &object = supportObject(data);
    // The limits are compared for equality, not as a minimum: a server allowing 4000 graphemes is
    // refused just like one allowing 1000.
    const Json &unicode = JsonRead::fieldOrNull(object, "unicode_version");
    if (!unicode.is_string() || unicode.get_ref<const std::string &>() != "13.0.0"
        || !supportIntegerEquals(object, "message_max_graphemes", 2000)
        || !supportIntegerEquals(object, "message_max_utf8_bytes", 16384))
        throwMembershipSupportDataError();
    SupportCapabilities capabilities;
    // One unknown or repeated topic fails the whole reply; entries are not skipped.
    for (const Json &entry : supportList(object, "topics")) {
        const SupportTopic topic = supportTopic(entry);
        if (capabilities.topics.contains(topic))
            throwMembershipSupportDataError();
        capabilities.topics.append(topic);
    }
    capabilities.queryEnabled = supportBool(object, "query_enabled");
    capabilities.submissionEnabled = supportBool(object, "submission_enabled");
    // Submission needs queries switched on and at least one topic to choose. With submission off
    // the rule does not apply, so an empty topic list is then fine.
    if (capabilities.submissionEnabled && (!capabilities.queryEnabled || capabilities.topics.isEmpty()))
        throwMembershipSupportDataError();
    (void)supportOptional(object, "unavailable_reason");
    return capabilities;
}

SupportUpdate SupportUpdate::decode(const Json &data)
{
    const Json &object = supportObject(data);
    SupportUpdate update;
    update.kind = supportText(object, "kind");
    // An unknown kind fails not just this update but also the request, and the page, that is being
    // decoded around it.
    if (update.kind != u"user_message" && update.kind != u"user_supplement" && update.kind != u"staff_reply")
        throwMembershipSupportDataError();
    update.updateId = supportText(object, "update_id");
    update.message = supportText(object, "message");
    update.createdAt = supportDate(object, "created_at");
    return update;
}

SupportRequest SupportRequest::decode(const Json &data)
{
    const Json &object = supportObject(data);
    SupportRequest request;
    // A missing, non-text or unknown status all end as an empty optional, so one check covers the
    // three cases.
    const Json &status = JsonRead::fieldOrNull(object, "status");
    const std::optional<SupportStatus> known = status.is_string()
        ? SupportWire::statusFromWire(JsonRead::fromStd(status.get_ref<const std::string &>()))
        : std::nullopt;
    if (!known)
        throwMembershipSupportDataError();
    request.status = *known;
    request.canAppend = supportBool(object, "can_append");
    // The rule runs one way: can_append true requires needs_information, while needs_information
    // with can_append false is accepted.
    if (request.canAppend && request.status != SupportStatus::needsInformation)
        throwMembershipSupportDataError();
    QSet<QString> updateIds;
    for (const Json &entry : supportList(object, "updates")) {
        SupportUpdate update = SupportUpdate::decode(entry);
        if (updateIds.contains(update.updateId))
            throwMembershipSupportDataError();
        // The id is stored before the move below, which leaves update without dependable contents.
        updateIds.insert(update.updateId);
        request.updates.append(std::move(update));
    }
    request.receivedAt = supportDate(object, "received_at");
    request.updatedAt = supportDate(object, "updated_at");
    // Equal times pass, as for a request that has not changed since it was received.
    if (request.updatedAt < request.receivedAt)
        throwMembershipSupportDataError();
    request.requestId = supportText(object, "request_id");
    request.topic = supportTopic(JsonRead::fieldOrNull(object, "topic"));
    request.orderId = supportOptional(object, "order_id");
    request.version = supportPositive(object);
    return request;
}

// "server_time" must be a valid zoned date even though the page does not keep it.
SupportPage SupportPage::decode(const Json &data)
{
    const Json &object = supportObject(data);
    SupportPage page;
    for (const Json &entry : supportList(object, "items"))
        page.items.append(SupportRequest::decode(entry));
    page.hasMore = supportBool(object, "has_more");
    page.nextCursor = supportOptional(object, "next_cursor");
    // The flag and the cursor must agree: has_more without a cursor leaves no way to ask for the
    // next page, and a cursor without has_more contradicts itself. An empty page is accepted only
    // as the last one.
    if (page.hasMore != page.nextCursor.has_value() || (page.hasMore && page.items.isEmpty()))
        throwMembershipSupportDataError();
    QSet<QString> requestIds;
    // Ids are unique within this page only; a request repeated on a later page is not noticed
    // here. as_const keeps the loop from detaching the shared QList.
    for (const SupportRequest &request : std::as_const(page.items)) {
        if (requestIds.contains(request.requestId))
            throwMembershipSupportDataError();
        requestIds.insert(request.requestId);
    }
    (void)supportDate(object, "server_time");
    return page;
}

SupportReceipt SupportReceipt::decode(const Json &data)
{
    const Json &object = supportObject(data);
    SupportReceipt receipt;
    receipt.requestId = supportText(object, "request_id");
    receipt.version = supportPositive(object);
    receipt.receivedAt = supportDate(object, "received_at");
    return receipt;
}

SupportOperation SupportOperation::decode(const Json &data)
{
    const Json &object = supportObject(data);
    SupportOperation operation;
    operation.operationId = supportText(object, "operation_id");
    operation.state = supportText(object, "state");
    operation.kind = supportOptional(object, "kind");
    operation.requestId = supportOptional(object, "request_id");
    operation.errorSymbol = supportOptional(object, "error_symbol");
    if (JsonRead::findPresent(object, "result"))
        operation.result = SupportReceipt::decode(JsonRead::fieldOrNull(object, "result"));
    // Comes last because the state rules look at all the optional members together, and state
    // itself has only been checked as non-empty text so far.
    operation.validate();
    return operation;
}

void SupportOperation::validate() const
{
    if (kind && *kind != QLatin1String(SupportWire::kCreateKind) && *kind != QLatin1String(SupportWire::kAppendKind))
        throwMembershipSupportDataError();
    // Starts as false so that a state matching no branch ends in the error. For accepted and
    // processing the request id is left open, present or not. In succeeded, the presence tests
    // stand before the id comparison because that comparison dereferences both optionals:
    // request_id "a1" with a receipt for "a2" is refused.
    bool valid = false;
    if (state == u"not_found" || state == u"unknown")
        valid = !kind && !requestId && !errorSymbol && !result;
    else if (state == u"accepted" || state == u"processing")
        valid = kind && !errorSymbol && !result;
    else if (state == u"succeeded")
        valid = kind && requestId && !errorSymbol && result && result->requestId == *requestId;
    else if (state == u"rejected")
        valid = kind && !requestId && errorSymbol && !result;
    if (!valid)
        throwMembershipSupportDataError();
}
