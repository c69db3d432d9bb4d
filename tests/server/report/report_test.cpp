/*
 * Files reports and feedback through the harness and checks what is stored, who may read it and
 * what is refused. Most requests are made by user 10001, whose report list already has two
 * entries, and the expected list sizes build on that. Valid reports go through a helper that adds
 * an idempotency key, while the refused ones are posted directly and without a key. Tables of
 * cases hold the limits: which conversations may be reported from, how long a note may be, and
 * which fields have to be there.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class ReportTest : public ::testing::Test {
protected:
    // An empty token stands for xiaoyu, because a default argument cannot name a non-static
    // member.
    Answer post(const QString &path, const Json &body, const QByteArray &key, const QString &token = {})
    {
        return harness.call("POST", path, body, token.isEmpty() ? xiaoyu : token, {{"Idempotency-Key", key}});
    }
    // Builds a report of one chat message. Conversation and sender are the parts that vary, since
    // they decide whether the reporter may report it; the rest is fixed and well formed.
    static Json messageRef(const char *conversation, const char *sender)
    {
        Json ref{{"provider_message_id", "m-1"}, {"conversation_key", conversation}, {"sender_im_user_id", sender},
            {"content_type", "text"}, {"content_hash", std::string(64, 'a')}, {"sent_at", "2026-12-17T01:00:00Z"},
            {"display_text", "广告"}};
        // Group messages carry two more fields. The group id is what follows the six characters of
        // "group:", so "group:@TGS#301" gives "@TGS#301".
        if (QByteArray(conversation).startsWith("group:")) {
            ref["provider_group_id"] = std::string(conversation).substr(6);
            ref["provider_message_sequence"] = 3;
        }
        return Json{{"target_type", "im_message"}, {"reason_code", "spam"}, {"im_message_ref", ref}};
    }

    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(ReportTest, ReportsAreFiledOnceAndListedForTheirReporter)
{
    const Json body{{"target_type", "post"}, {"target_id", 3}, {"reason_code", "spam"}, {"reason_note", "  刷广告  "},
        {"evidence_asset_ids", {"a1"}}};
    const Answer filed = post(QStringLiteral("/api/v1/reports"), body, "r-1");
    ASSERT_EQ(filed.code(), 0) << filed.body.constData();
    EXPECT_EQ(filed.data()["status"], "pending");
    // The note was sent with two spaces on either side, so it is trimmed before it is stored.
    EXPECT_EQ(filed.data()["reason_note"], "刷广告");
    // The same key and body give the first report again. The list below would have four items if
    // this had filed another.
    EXPECT_EQ(post(QStringLiteral("/api/v1/reports"), body, "r-1").data()["id"], filed.data()["id"]);

    const Json mine = harness.call("GET", QStringLiteral("/api/v1/me/reports"), nullptr, xiaoyu).data();
    ASSERT_EQ(mine["items"].size(), 3u);
    // The newest report comes first, ahead of the two that were there before, and the last of
    // those has already been handled.
    EXPECT_EQ(mine["items"][0]["id"], filed.data()["id"]);
    EXPECT_EQ(mine["items"][2]["status"], "accepted");
    EXPECT_FALSE(mine["items"][2]["handled_at"].is_null());
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/reports/9001"), nullptr, xiaoyu).data()["decision_reason_note"],
        "经核实相关内容存在违规推广，已处理");
    // Someone else's report is answered as not found, not as forbidden.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/reports/9001"), nullptr, harness.tokenFor(10002)).status, 404);

    // A chat message is reported only from a conversation the reporter is in.
    struct Case {
        const char *conversation;
        const char *sender;
        int status;
    };
    // The sender has to belong to the conversation as well: u10009 is refused in the chat with
    // u10003, where u10003 is accepted. A conversation that is neither c2c nor group is malformed,
    // hence 400 and not 403.
    const QList<Case> messages{
        {"c2c:u10003", "u10003", 200},
        {"group:@TGS#301", "u10004", 200},
        {"group:@TGS#305", "u10009", 403},
        {"c2c:u10003", "u10009", 403},
        {"room:1", "u10003", 400},
    };
    for (const Case &item : messages) {
        SCOPED_TRACE(item.conversation);
        // The key joins conversation and sender because c2c:u10003 occurs twice. With the
        // conversation alone, the second of those reports would reuse the key of the first.
        const Answer answer = post(QStringLiteral("/api/v1/reports"), messageRef(item.conversation, item.sender),
            QByteArray(item.conversation) + item.sender);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
    }
}

TEST_F(ReportTest, FeedbackIsAcceptedWithOrWithoutDiagnostics)
{
    const Json request{{"feedback_type", "feature_suggestion"}, {"content", " 希望支持深色模式 "}, {"evidence_asset_ids", Json::array()},
        {"contact_phone_country_code", "+86"}, {"contact_phone", "13800000001"}};
    const Answer plain = post(QStringLiteral("/api/v1/feedback"), request, "f-1");
    ASSERT_EQ(plain.code(), 0) << plain.body.constData();
    EXPECT_GT(plain.data()["id"].get<qint64>(), 0);
    EXPECT_EQ(plain.data()["status"], "submitted");
    EXPECT_TRUE(plain.data()["created_at"].is_string());
    // The diagnostics route takes the same feedback wrapped in "request", with a consent beside
    // it. Without the consent it is refused, as the table of malformed requests shows.
    const Answer diagnosed = post(QStringLiteral("/api/v2/feedback/diagnostics"),
        Json{{"request", request}, {"consent", Json{{"purpose", "diagnostic_feedback"}}}}, "f-2");
    ASSERT_EQ(diagnosed.code(), 0) << diagnosed.body.constData();
    // Ids go on rising from one route to the other.
    EXPECT_GT(diagnosed.data()["id"].get<qint64>(), plain.data()["id"].get<qint64>());
}

// The note's limit is of the characters the report form counts and shows under the field: an emoji of several code
// units, a family joined of several emoji, or a flag, is one.
TEST_F(ReportTest, TheNoteIsCountedInTheCharactersTheFormCounts)
{
    const auto repeated = [](const QString &unit, int times) { return unit.repeated(times); };
    struct Case {
        const char *name;
        QString note;
        int status;
    };
    // The cases part visible characters from UTF-16 code units. A family is three emoji of two
    // units and two joiners, 8 units, so 500 of them are 4000 units and still pass. A family and a
    // flag are two characters, so 250 pairs make exactly 500. The spaces in the last case bring
    // the text to 504, yet it passes because they are trimmed before counting.
    const QList<Case> cases{
        {"500 Chinese characters", repeated(QStringLiteral("举"), 500), 200},
        {"501 Chinese characters", repeated(QStringLiteral("举"), 501), 400},
        {"500 emoji of two code units", repeated(QStringLiteral("😀"), 500), 200},
        {"500 families of three joined emoji", repeated(QStringLiteral("👨‍👩‍👧"), 500), 200},
        {"250 families each followed by a flag", repeated(QStringLiteral("👨‍👩‍👧🇨🇳"), 250), 200},
        {"501 emoji", repeated(QStringLiteral("😀"), 501), 400},
        {"500 and the spaces around them", QStringLiteral("  ") + repeated(QStringLiteral("举"), 500) + QStringLiteral("  "), 200},
    };
    int key = 0;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Json body{{"target_type", "post"}, {"target_id", 3}, {"reason_code", "spam"}, {"reason_note", item.note.toStdString()}};
        // A new key each time, note-1 to note-7, so that the cases, which differ only in their
        // note, are each judged afresh.
        const Answer answer = post(QStringLiteral("/api/v1/reports"), body, "note-" + QByteArray::number(++key));
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        if (item.status == 400)
            EXPECT_EQ(answer.envelope["message"], "补充说明最多 500 字");
    }
}

TEST_F(ReportTest, MalformedRequestsAreRefusedWithTheEnvelope)
{
    struct Case {
        const char *name;
        const char *path;
        Json body;
        int status;
    };
    // Most cases are malformed and get 400. Two are well formed and fail on their target: post
    // 99999 does not exist, which is 404, and user 10001 is the reporter, which is 422. Content
    // made of spaces alone counts as empty.
    const QList<Case> cases{
        {"no type", "/api/v1/reports", Json{{"target_id", 1}, {"reason_code", "spam"}}, 400},
        {"unknown type", "/api/v1/reports", Json{{"target_type", "planet"}, {"target_id", 1}, {"reason_code", "spam"}}, 400},
        {"no reason", "/api/v1/reports", Json{{"target_type", "post"}, {"target_id", 1}}, 400},
        {"odd reason", "/api/v1/reports", Json{{"target_type", "post"}, {"target_id", 1}, {"reason_code", "Spam!"}}, 400},
        {"no target id", "/api/v1/reports", Json{{"target_type", "post"}, {"reason_code", "spam"}}, 400},
        {"missing post", "/api/v1/reports", Json{{"target_type", "post"}, {"target_id", 99999}, {"reason_code", "spam"}}, 404},
        {"self", "/api/v1/reports", Json{{"target_type", "user"}, {"target_id", 10001}, {"reason_code", "spam"}}, 422},
        {"evidence not a list", "/api/v1/reports",
            Json{{"target_type", "post"}, {"target_id", 1}, {"reason_code", "spam"}, {"evidence_asset_ids", "a"}}, 400},
        {"too much evidence", "/api/v1/reports",
            Json{{"target_type", "post"}, {"target_id", 1}, {"reason_code", "spam"}, {"evidence_asset_ids", Json(std::vector<std::string>(10, "a"))}},
            400},
        {"message without ref", "/api/v1/reports", Json{{"target_type", "im_message"}, {"reason_code", "spam"}}, 400},
        {"feedback type", "/api/v1/feedback", Json{{"feedback_type", "rant"}, {"content", "x"}}, 400},
        {"feedback empty", "/api/v1/feedback", Json{{"feedback_type", "feature_suggestion"}, {"content", "  "}}, 400},
        {"feedback phone", "/api/v1/feedback",
            Json{{"feedback_type", "feature_suggestion"}, {"content", "x"}, {"contact_phone", "12ab"}}, 400},
        {"diagnostics without consent", "/api/v2/feedback/diagnostics",
            Json{{"request", Json{{"feedback_type", "feature_suggestion"}, {"content", "x"}}}}, 400},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = harness.call("POST", QString::fromLatin1(item.path), item.body, xiaoyu);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_NE(answer.code(), 0);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
    // Still the two reports from before, so none of the refused requests left one behind.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/reports"), nullptr, xiaoyu).data()["items"].size(), 2u);
}

} // namespace
