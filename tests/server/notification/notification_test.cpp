/*
 * Checks how notifications are listed, marked read and created, and how notification and push
 * settings are saved, by sending requests through PlatformHarness and reading the answers.
 * GoogleTest builds a new fixture for each test, so each has its own harness, and fixed numbers
 * such as three unread for user 10001 rely on the sample data starting unchanged. Inside one test
 * the steps build on each other: a count after a mark or a write holds only if the earlier request
 * went through. Other users act through tokens of their own, and the effect is then read back with
 * the owner's token.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class NotificationTest : public ::testing::Test {
protected:
    // The query is appended as it stands, so it must bring its own "?". The check is an EXPECT
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns Json; after a failure the body is printed and the test goes on.
    Json page(const QString &query = {})
    {
        const Answer answer = harness.call("GET", QStringLiteral("/api/v1/me/notifications") + query, nullptr, xiaoyu);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        return answer.data();
    }
    Answer markRead(const Json &body)
    {
        return harness.call("PATCH", QStringLiteral("/api/v1/me/notifications/read-state"), body, xiaoyu);
    }
    // The key picks one counter out of the summary. get<qint64>() throws when the entry is null or
    // text, so a counter that is absent from the answer cannot pass for zero.
    qint64 summaryCount(const char *key)
    {
        return harness.call("GET", QStringLiteral("/api/v1/message-center/summary"), nullptr, xiaoyu).data()[key].get<qint64>();
    }

    PlatformHarness harness;
    // Members are initialised in the order they are declared, so this must stay below harness,
    // which it calls.
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(NotificationTest, TheListPagesNewestFirstAndReadMarksCountOnce)
{
    // With limit=2 the first page holds two items, and the request with its cursor, which sets no
    // limit, brings three more. The counts cover the whole list and not the page: unread_count is
    // 3 although two items are returned.
    const Json first = page(QStringLiteral("?community_case_details=true&limit=2"));
    ASSERT_EQ(first["items"].size(), 2u);
    EXPECT_EQ(first["items"][0]["event_type"], "comment.like.created");
    EXPECT_EQ(first["items"][0]["context_post_id"], 1);
    EXPECT_EQ(first["items"][0]["is_read"], false);
    EXPECT_EQ(first["unread_count"], 3);
    EXPECT_EQ(first["unread_by_type"]["like"], 1);
    ASSERT_EQ(first["has_more"], true);
    const Json rest = page(QStringLiteral("?cursor=") + QString::fromStdString(first["next_cursor"]));
    ASSERT_EQ(rest["items"].size(), 3u);
    EXPECT_EQ(rest["items"][2]["is_read"], true);
    EXPECT_EQ(summaryCount("system_message_unread_count"), 3);

    const qint64 id = first["items"][0]["id"].get<qint64>();
    // The same id is sent twice. The first request changes it, so marked_count is 1 and the unread
    // count falls from 3 to 2; the second finds it already read, marks 0 and leaves the count at
    // 2.
    for (const qint64 marked : {1, 0}) {
        SCOPED_TRACE(marked);
        const Answer answer = markRead(Json{{"notification_ids", Json::array({id})}});
        ASSERT_EQ(answer.code(), 0) << answer.body.constData();
        EXPECT_EQ(answer.data()["marked_count"], marked);
        EXPECT_EQ(answer.data()["unread_count"], 2);
    }
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/notifications/%1").arg(id), nullptr, xiaoyu).data()["is_read"], true);
    // Another user's notification is not there for this one.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/notifications/%1").arg(id), nullptr, harness.tokenFor(10002)).status,
        404);
    // A body that names neither ids nor "all" marks nothing; it is not taken to mean everything.
    EXPECT_EQ(markRead(Json::object()).data()["marked_count"], 0);
}

TEST_F(NotificationTest, MarkAllStopsAtTheCursorTheUserSaw)
{
    // The cursor must be taken before the friend request is sent, because it fixes how far the
    // later mark-all reaches.
    const QString cursor = QString::fromStdString(page()["read_through_cursor"]);
    // A friend request arrives after the page was read: it stays unread.
    ASSERT_EQ(harness.call("POST", QStringLiteral("/api/v1/friend_requests"), Json{{"user_id", 10001}}, harness.tokenFor(10012))
                  .code(),
        0);
    const Answer answer = markRead(Json{{"all", true}, {"read_through_cursor", cursor.toStdString()}});
    ASSERT_EQ(answer.code(), 0) << answer.body.constData();
    // The three that were unread at the time of the cursor are marked, and the one that came later
    // is the single unread one left.
    EXPECT_EQ(answer.data()["marked_count"], 3);
    EXPECT_EQ(answer.data()["unread_count"], 1);
    EXPECT_EQ(page()["items"][0]["event_type"], "friend.request.created");
    // Without a cursor "all" reaches the newest notification too, so the last unread one goes.
    EXPECT_EQ(markRead(Json{{"all", true}}).data()["unread_count"], 0);
    EXPECT_EQ(summaryCount("system_message_unread_count"), 0);
    // Reading the notice about a friend request does not answer the request: the message count is
    // 0 while three requests still wait. Announcements are counted apart in the same way.
    EXPECT_EQ(summaryCount("incoming_friend_request_count"), 3);
    EXPECT_EQ(summaryCount("announcement_unread_count"), 2);
}

// What one user does to another's content reaches the other's notification center, once per change.
TEST_F(NotificationTest, LikesCommentsRepliesAndFollowsReachTheirOwner)
{
    const QString yizhou = harness.tokenFor(10002);
    const QString aqing = harness.tokenFor(10004);
    // owner is the token of the user whose list must receive the event, not of the one who acts.
    // The path leaves out the /api/v1 prefix, which the loop adds.
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        Json body;
        QString owner;
        const char *eventType;
    };
    const QList<Case> cases{
        {"post like", "PUT", QStringLiteral("/posts/1/like"), nullptr, aqing, "post.like.created"},
        {"comment like", "PUT", QStringLiteral("/comments/1001/like"), nullptr, xiaoyu, "comment.like.created"},
        {"comment", "POST", QStringLiteral("/posts/1/comments"), Json{{"content", "拍得真好"}}, aqing, "post.comment.created"},
        {"reply", "POST", QStringLiteral("/posts/1/comments"), Json{{"content", "观景台在山腰"}, {"reply_to_comment_id", 1001}},
            xiaoyu, "comment.reply.created"},
        {"follow", "PUT", QStringLiteral("/me/followed-creators/10004"), nullptr, aqing, "creator.follow.created"},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // Asks the server anew on each call, as the owner. The deduced return type is not a
        // reference, so the item is copied out before the temporary answer is destroyed.
        const auto newest = [&] {
            return harness.call("GET", QStringLiteral("/api/v1/me/notifications"), nullptr, item.owner).data()["items"][0];
        };
        // The case name doubles as the idempotency key, so names must stay distinct for each
        // request to count as a new one.
        const Answer answer = harness.call(item.method, QStringLiteral("/api/v1") + item.path, item.body, yizhou,
            {{"Idempotency-Key", QByteArray(item.name)}});
        ASSERT_EQ(answer.code(), 0) << answer.body.constData();
        const Json notification = newest();
        EXPECT_EQ(notification["event_type"], item.eventType);
        EXPECT_EQ(notification["actor_name"], "陈一舟");
        EXPECT_EQ(notification["is_read"], false);
        // Exactly the follow case has no post behind it: the id must be null when the path
        // contains "followed" and set in the other cases.
        EXPECT_EQ(notification["context_post_id"].is_null(), item.path.contains(QLatin1String("followed")));
        // Doing it again changes nothing and tells nobody again.
        if (item.method == "PUT") {
            // The repeat carries no idempotency key, so an unchanged newest id shows that the
            // existing like or follow itself prevents a second notification, not a replayed
            // answer. The POST cases are left out because every new comment is a change of its
            // own.
            const qint64 id = notification["id"].get<qint64>();
            harness.call(item.method, QStringLiteral("/api/v1") + item.path, item.body, yizhou);
            EXPECT_EQ(newest()["id"], id);
        }
    }
    // Liking one's own comment tells nobody.
    const qint64 before = page()["items"][0]["id"].get<qint64>();
    // The like is withdrawn first so that the PUT after it is a real change whatever the state was
    // before; repeating a like that already stood would prove nothing.
    harness.call("DELETE", QStringLiteral("/api/v1/comments/1001/like"), nullptr, xiaoyu);
    harness.call("PUT", QStringLiteral("/api/v1/comments/1001/like"), nullptr, xiaoyu);
    EXPECT_EQ(page()["items"][0]["id"], before);
}

TEST_F(NotificationTest, SettingsAreWrittenAgainstTheVersionLastRead)
{
    const auto at = [](const QByteArray &version) { return QList<QPair<QByteArray, QByteArray>>{{"If-Match", version}}; };
    const Json kinds = harness.call("GET", QStringLiteral("/api/v1/me/notification-preferences"), nullptr, xiaoyu).data();
    ASSERT_EQ(kinds["preferences"].size(), 6u);
    EXPECT_EQ(kinds["preferences"][5]["key"], "interaction_like");
    EXPECT_EQ(kinds["preferences"][0]["enabled"], true);
    // Quoted and bare versions are both understood.
    const QString like = QStringLiteral("/api/v1/me/notification-preferences/interaction_like");
    // An accepted write raises the version by one, here from 0 to 1. The second write sends 1 and
    // is accepted, which makes 1 outdated, so the third, still sending 1, is refused with 40904.
    EXPECT_EQ(harness.call("PUT", like, Json{{"enabled", false}}, xiaoyu, at("0")).data()["version"], 1);
    EXPECT_EQ(harness.call("PUT", like, Json{{"enabled", true}}, xiaoyu, at("\"1\"")).data()["enabled"], true);
    EXPECT_EQ(harness.call("PUT", like, Json{{"enabled", false}}, xiaoyu, at("1")).code(), 40904);

    const Json push = harness.call("GET", QStringLiteral("/api/v1/me/push-preferences"), nullptr, xiaoyu).data();
    EXPECT_EQ(push["quiet_mode"], "disabled");
    EXPECT_EQ(push["friend_request_notifications_enabled"], true);
    // Times go in as text and come back as minutes since midnight: 22:00 is 22 * 60 = 1320 and
    // 07:30 is 7 * 60 + 30 = 450. An end smaller than the start is valid and means the quiet hours
    // run over midnight.
    const Answer quiet = harness.call("PUT", QStringLiteral("/api/v1/me/push-preferences"),
        Json{{"quiet_mode", "scheduled"}, {"quiet_start", "22:00"}, {"quiet_end", "07:30"},
            {"group_message_notifications_enabled", false}, {"timezone", "Asia/Shanghai"}, {"account_security_push_enabled", false}},
        xiaoyu, at("\"0\""));
    ASSERT_EQ(quiet.code(), 0) << quiet.body.constData();
    EXPECT_EQ(quiet.data()["quiet_start_minute"], 1320);
    EXPECT_EQ(quiet.data()["quiet_end_minute"], 450);
    EXPECT_EQ(quiet.data()["group_message_notifications_enabled"], false);
    EXPECT_EQ(quiet.data()["account_security_push_enabled"], false);
    // This switch was not in the request and reads as on, while the two sent as false are off.
    EXPECT_EQ(quiet.data()["announcement_activity_push_enabled"], true);
    EXPECT_EQ(quiet.data()["version"], 1);
}

// The sample world gives 陈一舟 quiet hours over midnight and one switch off, already at version 1.
TEST_F(NotificationTest, TheSampleWorldSeedsItsSettingsAtVersionOne)
{
    const QString yizhou = harness.tokenFor(10002);
    const Json push = harness.call("GET", QStringLiteral("/api/v1/me/push-preferences"), nullptr, yizhou).data();
    EXPECT_EQ(push["quiet_mode"], "scheduled");
    EXPECT_EQ(push["quiet_start_minute"], 1320);
    EXPECT_EQ(push["quiet_end_minute"], 450);
    EXPECT_EQ(push["announcement_activity_push_enabled"], false);
    // A write for this user would have to send version 1, where user 10001 in the test above
    // starts from 0.
    EXPECT_EQ(push["version"], 1);
    const Json kinds = harness.call("GET", QStringLiteral("/api/v1/me/notification-preferences"), nullptr, yizhou).data();
    ASSERT_EQ(kinds["preferences"].size(), 6u);
    EXPECT_EQ(kinds["preferences"][4]["key"], "activity_reminder");
    EXPECT_EQ(kinds["preferences"][4]["enabled"], false);
    EXPECT_EQ(kinds["preferences"][4]["version"], 1);
}

TEST_F(NotificationTest, MalformedRequestsAreRefusedWithTheEnvelope)
{
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        Json body;
        int status;
    };
    // None of the settings cases sends If-Match, yet a bad kind or body expects 400 and only "kind
    // without version", sound in both, reaches 428: the version header is checked last. An id in
    // the path that is not a number gives 404, not 400.
    const QList<Case> cases{
        {"ids not a list", "PATCH", QStringLiteral("/me/notifications/read-state"), Json{{"notification_ids", 5}}, 400},
        {"text id", "PATCH", QStringLiteral("/me/notifications/read-state"), Json{{"notification_ids", {"a"}}}, 400},
        {"negative id", "PATCH", QStringLiteral("/me/notifications/read-state"), Json{{"notification_ids", {-1}}}, 400},
        {"all not a flag", "PATCH", QStringLiteral("/me/notifications/read-state"), Json{{"all", "perhaps"}}, 400},
        {"foreign cursor", "PATCH", QStringLiteral("/me/notifications/read-state"),
            Json{{"all", true}, {"read_through_cursor", "%%%"}}, 400},
        {"no body", "PATCH", QStringLiteral("/me/notifications/read-state"), nullptr, 400},
        {"bad cursor", "GET", QStringLiteral("/me/notifications?cursor=zz%21"), nullptr, 400},
        {"bad id", "GET", QStringLiteral("/me/notifications/abc"), nullptr, 404},
        {"unknown kind", "PUT", QStringLiteral("/me/notification-preferences/everything"), Json{{"enabled", true}}, 400},
        {"kind without flag", "PUT", QStringLiteral("/me/notification-preferences/community_update"), Json{{"enabled", "yes"}}, 400},
        {"kind without version", "PUT", QStringLiteral("/me/notification-preferences/community_update"), Json{{"enabled", true}}, 428},
        {"quiet mode", "PUT", QStringLiteral("/me/push-preferences"), Json{{"quiet_mode", "night"}}, 400},
        {"quiet start", "PUT", QStringLiteral("/me/push-preferences"),
            Json{{"quiet_mode", "scheduled"}, {"quiet_start", "25:00"}, {"quiet_end", "07:00"}, {"group_message_notifications_enabled", true}},
            400},
        {"push switch", "PUT", QStringLiteral("/me/push-preferences"), Json{{"quiet_mode", "all_day"}}, 400},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = harness.call(item.method, QStringLiteral("/api/v1") + item.path, item.body, xiaoyu);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        // The code only has to differ from 0, so a case pins the HTTP status but not the exact
        // error code.
        EXPECT_NE(answer.code(), 0);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
    // The three sample notifications are still unread, so no read-state case marked something
    // before it was refused.
    EXPECT_EQ(page()["unread_count"], 3);
}

} // namespace
