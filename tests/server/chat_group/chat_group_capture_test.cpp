/*
 * Drives a group's capture endpoints over HTTP and checks the effect inside the chat service. A
 * member reads the capture context, builds a report from the ids in it and posts that report; the
 * resulting notice is then read back from the chat history through another member's eyes. The
 * refusal cases come after the accepted report, so a final count of the notices shows whether a
 * refused one leaked into the group.
 */
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "chat/chat_service.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class ChatGroupCaptureTest : public ::testing::Test {
protected:
    Answer call(const QByteArray &method, const QString &path, const QString &token, const Json &body = nullptr,
        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return harness.call(method, QStringLiteral("/api/v1") + path, body, token, headers);
    }

    // Copies the membership and binding ids out of the context, so a caller makes a report stale
    // by overwriting one of them afterwards. The eventId has to equal the Idempotency-Key header
    // sent with the report, or the server answers 400.
    Json report(const Json &context, const char *eventId, const char *type = "screenshot") const
    {
        return Json { { "client_event_id", eventId }, { "expected_membership_id", context["membership_id"] },
            { "expected_im_group_binding_id", context["im_group_binding_id"] }, { "event_type", type },
            { "observed_at", "2026-12-17T10:00:00.000Z" }, { "capture_cycle_id", nullptr }, { "surface", "group_chat" },
            { "platform", "windows" }, { "detector", "desktop" }, { "protocol_version", 2 } };
    }

    // The custom data of the group's messages as another member sees them, oldest first.
    QList<Json> notices(const QString &viewer)
    {
        // Asks the chat service directly instead of going through HTTP. Elements without custom
        // data, or whose data does not parse, are skipped, so the size of the result counts
        // readable notices within the 50 messages requested.
        ChatHistoryQuery query;
        query.groupId = chatIds::imGroupId(302);
        query.count = 50;
        const ChatResult result = harness.platform().context().chat->service().history(viewer, query);
        QList<Json> found;
        for (const Json &message : result.data) {
            for (const Json &elem : message.value("message_elem_array", Json::array()))
                if (elem.contains("custom_elem_data"))
                    if (auto data = json::parse(QByteArray::fromStdString(elem["custom_elem_data"].get<std::string>())))
                        found.append(*data);
        }
        return found;
    }

    // Must stay declared before xiaoyu: members are initialised in declaration order, and the
    // token comes from the harness.
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(ChatGroupCaptureTest, AMembersContextNamesTheNoticeAccount)
{
    const Answer answer = call("GET", QStringLiteral("/chat-groups/302/capture-context"), xiaoyu);
    ASSERT_EQ(answer.code(), 0) << answer.body.constData();
    const Json context = answer.data();
    EXPECT_EQ(context["enabled"], true);
    EXPECT_EQ(context["chat_group_id"], 302);
    EXPECT_EQ(context["provider_group_id"], "@TGS#302");
    EXPECT_EQ(context["trusted_sender_accounts"], Json::array({ "nuvo_capture_notice" }));
    EXPECT_FALSE(context["membership_id"].get<std::string>().empty());
    // An outsider of an existing group gets 403, while a group that does not exist gets 404 even
    // for a valid user.
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301/capture-context"), harness.tokenFor(10005)).status, 403);
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/999/capture-context"), xiaoyu).status, 404);
}

TEST_F(ChatGroupCaptureTest, AnAcceptedReportPostsOneNoticeIntoTheGroup)
{
    const Json context = call("GET", QStringLiteral("/chat-groups/302/capture-context"), xiaoyu).data();
    const QList<QPair<QByteArray, QByteArray>> key { { "Idempotency-Key", "evt-1" } };
    const Answer first = call("POST", QStringLiteral("/chat-groups/302/capture-events"), xiaoyu, report(context, "evt-1"), key);
    ASSERT_EQ(first.code(), 0) << first.body.constData();
    EXPECT_EQ(first.data()["status"], "accepted");
    // The same key and body again: the answer repeats the first event_id, and the single notice
    // counted below shows nothing was posted twice.
    const Answer again = call("POST", QStringLiteral("/chat-groups/302/capture-events"), xiaoyu, report(context, "evt-1"), key);
    EXPECT_EQ(again.data()["event_id"], first.data()["event_id"]);

    const QList<Json> posted = notices(chatIds::imUserId(10002));
    ASSERT_EQ(posted.size(), 1);
    const Json &notice = posted.first();
    EXPECT_EQ(notice["nuvo_custom_version"], 2);
    EXPECT_EQ(notice["event_type"], "group.capture.notice");
    EXPECT_EQ(notice["chat_group_id"], 302);
    EXPECT_EQ(notice["actor"]["user_id"], "10001");
    EXPECT_EQ(notice["actor"]["display_name"], "林小雨");
    EXPECT_EQ(notice["capture_type"], "screenshot");
    EXPECT_EQ(notice["event_id"], first.data()["event_id"]);

    struct Row {
        const char *name;
        Json body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
    };
    // The event id and the key still agree here, so the 409 can come only from the replaced
    // membership id.
    Json stale = report(context, "evt-2");
    stale["expected_membership_id"] = "cgm_302_0";
    Json unknownType = report(context, "evt-3", "photo");
    const QList<Row> rows {
        { "another key", report(context, "evt-2"), { { "Idempotency-Key", "evt-9" } }, 400 },
        { "another membership", stale, { { "Idempotency-Key", "evt-2" } }, 409 },
        { "unknown type", unknownType, { { "Idempotency-Key", "evt-3" } }, 400 },
    };
    for (const Row &row : rows)
        EXPECT_EQ(call("POST", QStringLiteral("/chat-groups/302/capture-events"), xiaoyu, row.body, row.headers).status,
            row.status)
            << row.name;
    // Still the one notice of evt-1: the three refused reports added none.
    EXPECT_EQ(notices(chatIds::imUserId(10002)).size(), 1);
}

} // namespace
