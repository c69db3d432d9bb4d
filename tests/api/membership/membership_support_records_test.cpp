/*
 * Pins the rules of the purchase support records, of the message text and of the commands built
 * from them, all without a network. JSON builders give one valid document per record type, and a
 * table of small edits to them shows which changes a decoder must refuse. Every refusal has to be
 * the same ApiException, while a bad message text raises a ClientError with its own wording. The
 * command tests join both sides: they pass text through the message rules and compare the
 * resulting payload character by character.
 */
#include "api/membership/membership_support_message.h"
#include "api/membership/membership_support_records.h"

#include "api/client/api_exception.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Submission is enabled here, which obliges the document to have topics and to keep queries
// enabled. Switching off only one of those makes it invalid.
Json supportCapabilitiesJson()
{
    return Json { { "unicode_version", "13.0.0" }, { "message_max_graphemes", 2000 }, { "message_max_utf8_bytes", 16384 },
        { "topics", Json::array({ "refund", "other" }) }, { "query_enabled", true }, { "submission_enabled", true },
        { "unavailable_reason", nullptr } };
}

// The two times look different but are one instant: 08:00 at +08:00 is 00:00Z. That satisfies the
// rule that a request isn't updated before it is received. The status matters as well, as
// can_append true is refused once the status is replied.
Json supportRequestJson()
{
    return Json { { "request_id", "sr-1" }, { "order_id", "o-1" }, { "topic", "refund" }, { "status", "needs_information" },
        { "version", 2 }, { "received_at", "2024-05-01T00:00:00Z" }, { "updated_at", "2024-05-01T08:00:00+08:00" },
        { "can_append", true },
        { "updates", Json::array({ Json { { "update_id", "u1" }, { "kind", "user_message" }, { "message", "<b>hi</b>" },
                                       { "created_at", "2024-05-01T00:00:00Z" } } }) } };
}

// The second item gets its own id because a page with the same request twice is refused. has_more,
// the cursor and the items depend on each other: more pages need both a cursor and at least one
// item, and a cursor without more pages is refused.
Json supportPageJson()
{
    Json second = supportRequestJson();
    second["request_id"] = "sr-2";
    return Json { { "items", Json::array({ supportRequestJson(), second }) }, { "has_more", true },
        { "next_cursor", "c2" }, { "server_time", "2024-05-02T00:00:00Z" } };
}

// Holds only the id and the state. That is complete for not_found, but accepted, processing and
// rejected need a kind as well, which the cases add.
Json supportOperationJson(const char *state)
{
    Json operation { { "operation_id", "op-1" }, { "state", state } };
    return operation;
}

// A finished operation names its request twice, outside and inside the result, and the two ids
// must agree.
Json supportSucceededJson()
{
    return Json { { "operation_id", "op-1" }, { "state", "succeeded" }, { "kind", "create_support_request" },
        { "request_id", "sr-1" },
        { "result", Json { { "request_id", "sr-1" }, { "version", 1 }, { "received_at", "2024-05-01T00:00:00Z" } } } };
}

// Catches ApiException alone. An exception of another type, such as one from the JSON library,
// leaves this helper and fails the test, so decoders have to convert those themselves.
void expectSupportDataError(const std::function<void()> &decode)
{
    try {
        decode();
        ADD_FAILURE() << "decoded";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("暂时无法确认购买支持信息，请重试"));
        // The failure arises while decoding, so there is no server code or HTTP status to report.
        EXPECT_FALSE(error.code().has_value());
        EXPECT_FALSE(error.statusCode().has_value());
    }
}

struct SupportDecodeCase {
    const char *name;
    std::function<void()> decode;
    bool valid;
};

// Record can't be deduced from the arguments, so callers name it, as in supportDecoding<C>. The
// edit runs at once, while the table is being built; only the decoding is postponed until the case
// is run.
template<class Record> std::function<void()> supportDecoding(Json value, const std::function<void(Json &)> &change)
{
    change(value);
    // Captured by copy, because the parameter is gone by the time the case calls this.
    return [value] { (void)Record::decode(value); };
}

TEST(SupportRecordsTest, DecodersRefuseEveryBrokenRuleWithTheOneSupportError)
{
    using C = SupportCapabilities;
    using R = SupportRequest;
    using P = SupportPage;
    using O = SupportOperation;
    // The limits are fixed values and not upper bounds: 1999 and 2001 graphemes are both refused,
    // and so is 2000.0, which is equal in value but not an integer in the JSON. An unedited row
    // for each record comes first or stands among its cases, so a builder that has become invalid
    // shows up by itself instead of making the refusals pass for the wrong reason.
    const std::vector<SupportDecodeCase> cases = {
        { "capabilities as sent", supportDecoding<C>(supportCapabilitiesJson(), [](Json &) {}), true },
        { "1999 graphemes", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["message_max_graphemes"] = 1999; }), false },
        { "2001 graphemes", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["message_max_graphemes"] = 2001; }), false },
        { "2000.0 graphemes", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["message_max_graphemes"] = 2000.0; }), false },
        { "other byte limit", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["message_max_utf8_bytes"] = 16383; }), false },
        { "Unicode 14", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["unicode_version"] = "14.0.0"; }), false },
        { "submission without topics", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["topics"] = Json::array(); }), false },
        { "submission without query", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["query_enabled"] = false; }), false },
        { "both off, no topics", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) {
              // An empty topic list is fine once submission is off. All three edits are needed,
              // since either of the first two alone is refused while submission stays on.
              j["topics"] = Json::array();
              j["query_enabled"] = false;
              j["submission_enabled"] = false;
          }), true },
        { "unknown topic", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["topics"].push_back("refunds"); }), false },
        { "refund twice", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["topics"].push_back("refund"); }), false },
        { "flag as 1", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["query_enabled"] = 1; }), false },
        { "empty unavailable reason", supportDecoding<C>(supportCapabilitiesJson(), [](Json &j) { j["unavailable_reason"] = ""; }), false },
        { "request as sent", supportDecoding<R>(supportRequestJson(), [](Json &) {}), true },
        { "appendable while replied", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["status"] = "replied"; }), false },
        { "status unknown", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["status"] = "open"; }), false },
        { "status missing", supportDecoding<R>(supportRequestJson(), [](Json &j) { j.erase("status"); }), false },
        { "updated a second before received", supportDecoding<R>(supportRequestJson(),
              [](Json &j) { j["updated_at"] = "2024-04-30T23:59:59Z"; }), false },
        { "updated when received", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["updated_at"] = j["received_at"]; }), true },
        { "time without zone", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["received_at"] = "2024-05-01T00:00:00"; }), false },
        { "two updates, one id", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["updates"].push_back(j["updates"][0]); }), false },
        { "update kind unknown", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["updates"][0]["kind"] = "note"; }), false },
        { "version 0", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["version"] = 0; }), false },
        { "empty order id", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["order_id"] = ""; }), false },
        { "null order id", supportDecoding<R>(supportRequestJson(), [](Json &j) { j["order_id"] = nullptr; }), true },
        { "page as sent", supportDecoding<P>(supportPageJson(), [](Json &) {}), true },
        { "more without cursor", supportDecoding<P>(supportPageJson(), [](Json &j) { j["next_cursor"] = nullptr; }), false },
        { "cursor without more", supportDecoding<P>(supportPageJson(), [](Json &j) { j["has_more"] = false; }), false },
        { "more without items", supportDecoding<P>(supportPageJson(), [](Json &j) { j["items"] = Json::array(); }), false },
        { "two requests, one id", supportDecoding<P>(supportPageJson(), [](Json &j) { j["items"][1]["request_id"] = "sr-1"; }), false },
        { "page without server time", supportDecoding<P>(supportPageJson(), [](Json &j) { j.erase("server_time"); }), false },
        { "not found", supportDecoding<O>(supportOperationJson("not_found"), [](Json &) {}), true },
        { "unknown with a kind", supportDecoding<O>(supportOperationJson("unknown"), [](Json &j) { j["kind"] = "create_support_request"; }), false },
        { "accepted without kind", supportDecoding<O>(supportOperationJson("accepted"), [](Json &) {}), false },
        { "processing with request", supportDecoding<O>(supportOperationJson("processing"), [](Json &j) {
              // An operation still in progress may already name its request, unlike a rejected
              // one.
              j["kind"] = "append_support_request";
              j["request_id"] = "sr-1";
          }), true },
        { "rejected with request id", supportDecoding<O>(supportOperationJson("rejected"), [](Json &j) {
              // Differs from the accepted row below only by the request id, so that field alone
              // causes the refusal.
              j["kind"] = "create_support_request";
              j["error_symbol"] = "invalid_message";
              j["request_id"] = "sr-1";
          }), false },
        { "rejected", supportDecoding<O>(supportOperationJson("rejected"), [](Json &j) {
              // A rejection carries its kind and the symbol of its error, and no request.
              j["kind"] = "create_support_request";
              j["error_symbol"] = "invalid_message";
          }), true },
        { "kind unknown", supportDecoding<O>(supportOperationJson("accepted"), [](Json &j) { j["kind"] = "create"; }), false },
        { "succeeded", supportDecoding<O>(supportSucceededJson(), [](Json &) {}), true },
        { "succeeded naming another request", supportDecoding<O>(supportSucceededJson(),
              [](Json &j) { j["result"]["request_id"] = "sr-2"; }), false },
        { "succeeded without result", supportDecoding<O>(supportSucceededJson(), [](Json &j) { j["result"] = nullptr; }), false },
        { "state unheard of", supportDecoding<O>(supportOperationJson("done"), [](Json &) {}), false },
        { "not an object", [] { (void)SupportOperation::decode(Json::array()); }, false },
    };
    for (const SupportDecodeCase &c : cases) {
        // Failures inside the shared helper report the helper's own line, so the trace is what
        // names the case.
        SCOPED_TRACE(c.name);
        if (c.valid)
            EXPECT_NO_THROW(c.decode());
        else
            expectSupportDataError(c.decode);
    }
}

TEST(SupportRecordsTest, DecodedValuesKeepServerOrderAndUtcInstants)
{
    const SupportCapabilities capabilities = SupportCapabilities::decode(supportCapabilitiesJson());
    EXPECT_EQ(capabilities.topics, (QList<SupportTopic> { SupportTopic::refund, SupportTopic::other }));
    const SupportRequest request = SupportRequest::decode(supportRequestJson());
    // Comparing the texts would fail here; the decoded values are equal because both are held as
    // instants.
    EXPECT_EQ(request.updatedAt, request.receivedAt) << "+08:00 read as its UTC instant";
    EXPECT_EQ(request.status, SupportStatus::needsInformation);
    // Markup in a message stays plain text: it is neither stripped nor escaped while decoding.
    EXPECT_EQ(request.updates.at(0).message, QStringLiteral("<b>hi</b>"));
    EXPECT_EQ(SupportWire::topicLabel(SupportTopic::membershipIntervals), QStringLiteral("会员有效时段"));
}

// Gives the wording of the rule that the text breaks, or an empty string when the text is
// accepted. The tables below therefore use QString() to say that a text must pass.
QString supportRuleFailure(const QString &text)
{
    try {
        (void)SupportMessage::parse(text);
    } catch (const ClientError &error) {
        EXPECT_EQ(error.kind(), ClientError::Kind::Format);
        // Has to be asked inside the catch block, as std::current_exception() gives the exception
        // being handled and is null once the block is left.
        EXPECT_TRUE(isSupportMessageRuleError(std::current_exception()));
        return error.message();
    }
    return {};
}

// Outer space goes first, so a text of nothing but spaces and breaks counts as empty. An unpaired
// surrogate is reported ahead of a control character, even when the control stands earlier in the
// text.
TEST(SupportMessageTest, RulesInTheirOrder)
{
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one cluster of five scalars
    const QString accented = QStringLiteral("e\u0301"); // one cluster, NFC "é"
    struct Case {
        const char *name;
        QString text;
        QString failure;
    };
    // The long combining case is one letter with 9000 marks. That is a single cluster, so the
    // limit of 2000 characters can't catch it, yet it takes 1 + 9000 × 2 = 18001 bytes in UTF-8.
    // By contrast, 2000 accented letters of three bytes each come to 6000 bytes and pass. The tab
    // is accepted inside the text although it is a control character, whereas U+0085, escape and
    // delete are not.
    const std::vector<Case> cases = {
        { "empty", QString(), QStringLiteral("请输入问题说明") },
        { "spaces and line breaks", QStringLiteral(" \r\n\u3000\n\t "), QStringLiteral("请输入问题说明") },
        { "2000 clusters", accented.repeated(2000), QString() },
        { "2001 clusters", accented.repeated(2001), QStringLiteral("问题说明最多 2000 个字符") },
        { "2000 combining marks on one letter",
            QStringLiteral("a") + QStringLiteral("\u0301").repeated(9000), QStringLiteral("说明的组合字符过多，请简化后重试") },
        { "U+0085", QStringLiteral("付款\u0085失败"), QStringLiteral("说明包含不允许的控制字符") },
        { "escape", QStringLiteral("付款\u001B失败"), QStringLiteral("说明包含不允许的控制字符") },
        { "delete", QStringLiteral("付款\u007F"), QStringLiteral("说明包含不允许的控制字符") },
        { "a tab inside", QStringLiteral("付款\t失败"), QString() },
        { "an unpaired surrogate, the bookmark counter's text", QStringLiteral("付款") + QChar(0xD800),
            QStringLiteral("名称包含无效字符") },
        { "a control before the bad surrogate loses to it", QStringLiteral("\u001B") + QChar(0xDC00),
            QStringLiteral("名称包含无效字符") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(supportRuleFailure(c.text), c.failure);
    }
    // Three families and one accented letter are 26 UTF-16 units but 4 clusters, so size() would
    // be the wrong measure for the limit.
    EXPECT_EQ(SupportMessage::count(family.repeated(3) + accented), 4);
}

TEST(SupportMessageTest, LineBreaksBecomeLfAndOuterSpaceGoes)
{
    // Both CR LF and a lone CR turn into one LF. The no-break space in front and the paragraph
    // separator at the end are trimmed like ordinary spaces.
    EXPECT_EQ(SupportMessage::parse(QStringLiteral("\u00A0 第一行\r\n第二行\r第三行\u2029 ")).text(),
        QStringLiteral("第一行\n第二行\n第三行"));
    // QString::trimmed() would remove U+0085, as Qt counts it as space. It has to survive
    // normalizing so that parse can still refuse it as a control character, instead of dropping it
    // silently.
    EXPECT_EQ(SupportMessage::normalized(QStringLiteral("\u0085x\u0085")), QStringLiteral("\u0085x\u0085"))
        << "U+0085 is not among the outer spaces";
    EXPECT_EQ(SupportMessage::count(QStringLiteral("a\r\nb")), 3) << "CR LF is one LF before counting";
}

// Payloads are compared as dumped text, so the order of the keys counts as well as their values.
// Changing the order in which a command writes its fields breaks these tests.
TEST(SupportCommandTest, PayloadsInWireOrder)
{
    const SupportCommand create
        = SupportCommand::create(QStringLiteral(" 扣款\r\n两次 "), QStringLiteral("op-1"), std::nullopt, SupportTopic::refund);
    // The message is normalized before it goes into the payload: the outer spaces are gone and CR
    // LF has become LF. In this raw string the \n is the two-character JSON escape, not a line
    // break. A missing order is written as null and not left out.
    EXPECT_EQ(create.payload().dump(), R"({"operation_id":"op-1","topic":"refund","message":"扣款\n两次","order_id":null})");
    EXPECT_EQ(create.kind(), QStringLiteral("create_support_request"));
    // A new request has no id to refer to yet; an append reports the id that it was given.
    EXPECT_FALSE(create.requestId());
    const SupportCommand linked
        = SupportCommand::create(QStringLiteral("x"), QStringLiteral("op-2"), QStringLiteral("o-1"), SupportTopic::other);
    EXPECT_EQ(linked.payload().dump(), R"({"operation_id":"op-2","topic":"other","message":"x","order_id":"o-1"})");

    const SupportCommand append = SupportCommand::append(QStringLiteral("补充"), QStringLiteral("op-3"), QStringLiteral("sr-1"), 3);
    // The request id isn't part of the body. It is available from requestId() instead, while the
    // version travels with the message.
    EXPECT_EQ(append.payload().dump(), R"({"operation_id":"op-3","version":3,"message":"补充"})");
    EXPECT_EQ(append.kind(), QStringLiteral("append_support_request"));
    EXPECT_EQ(append.requestId(), QStringLiteral("sr-1"));

    // Each of these two calls breaks a single rule: first a version below 1, then an empty request
    // id with a valid version.
    expectSupportDataError([] { (void)SupportCommand::append(QStringLiteral("x"), QStringLiteral("op"), QStringLiteral("sr-1"), 0); });
    expectSupportDataError([] { (void)SupportCommand::append(QStringLiteral("x"), QStringLiteral("op"), QString(), 1); });
    // All three checked arguments are bad here, which shows that the text is examined before the
    // id and the version.
    EXPECT_THROW((void)SupportCommand::append(QString(), QStringLiteral("op"), QString(), 0), ClientError)
        << "the message's failure wins";
}

} // namespace
