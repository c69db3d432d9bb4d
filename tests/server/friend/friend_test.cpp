/*
 * Drives the friend features through REST calls as several seeded users: the friend list, requests
 * and decisions, blocks, recommendations, search, direct chat settings and refused input. The
 * fixture supplies a harness, two signed-in users and short helpers, and the tests compare HTTP
 * status, envelope code and data. Within a test the steps build on each other, because a write
 * changes what later reads return, and many changes are read back as both people concerned. One
 * test also asks the chat service directly, to see the unread message that an accepted request
 * leaves behind.
 */
#include "chat/chat_hub.h"
#include "chat/chat_service.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// GoogleTest builds a new fixture object for every test, so the harness and both tokens are made
// anew and a test can remove friends or block people without preparing the ground for the next
// one.
class FriendTest : public ::testing::Test {
protected:
    // Takes the path without its /api/v1 prefix and returns the whole answer, so that callers can
    // check the status, the envelope code or a header. An empty key sends no Idempotency-Key
    // header at all, rather than an empty one.
    Answer write(const QByteArray &method, const QString &path, const Json &body, const QString &token,
        const QByteArray &key = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!key.isEmpty())
            headers.append({"Idempotency-Key", key});
        return harness.call(method, QStringLiteral("/api/v1") + path, body, token, headers);
    }
    // The query is appended as it stands, so it must start with "?" and already be
    // percent-encoded. Ids keep the order of the answer, which lets callers check sorting and
    // paging by comparing whole lists.
    QList<qint64> friendIds(const QString &token, const QString &query = {})
    {
        const Answer answer = harness.call("GET", QStringLiteral("/api/v1/friends") + query, nullptr, token);
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a list, so a failed call is only recorded here and the caller carries on.
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> ids;
        for (const Json &item : answer.data()["items"])
            ids.append(item["friend_user_id"].get<qint64>());
        return ids;
    }
    // The relationship as the add-friend search shows it, by the person's handle.
    QString relationship(const QString &token, const char *handle)
    {
        const Json data = harness.call("GET", QStringLiteral("/api/v1/friend_candidates?keyword=") + QLatin1String(handle),
                                   nullptr, token)
                              .data();
        EXPECT_EQ(data["items"].size(), 1u) << handle;
        // The size check above does not stop the function, so the empty case needs its own branch;
        // without it a search with no hit would index into an empty array. The caller then gets an
        // empty string, which equals none of the expected states.
        return data["items"].empty() ? QString() : QString::fromStdString(data["items"][0]["relationship_state"]);
    }

    // Members are initialized in the order they are declared, and both tokens are obtained from
    // the harness, so it has to stay above them.
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
    const QString susu = harness.tokenFor(10006);
};

TEST_F(FriendTest, TheFriendListSortsByNicknameKeyFiltersAndAnswersAnUnchangedListWith304)
{
    const Answer first = harness.call("GET", QStringLiteral("/api/v1/friends"), nullptr, xiaoyu);
    ASSERT_EQ(first.code(), 0);
    const Json &items = first.data()["items"];
    ASSERT_EQ(items.size(), 5u);
    // chenyizhou, manman, nanfengdushu, shanyeaqing, tuanzidemaoriji
    EXPECT_EQ(friendIds(xiaoyu), (QList<qint64>{10002, 10003, 10011, 10004, 10010}));
    // The indexes follow the order checked just above: 1 is 10003 and 3 is 10004.
    EXPECT_EQ(items[1]["im_user_id"], "u10003");
    EXPECT_EQ(items[1]["nickname"], "漫漫");
    EXPECT_EQ(items[3]["creator_id"], 10004);
    EXPECT_TRUE(items[3]["avatar_url"].get<std::string>().starts_with("http"));
    // %E6%BC%AB is the UTF-8 form of 漫, which occurs in the nickname 漫漫 of 10003.
    EXPECT_EQ(friendIds(xiaoyu, QStringLiteral("?keyword=%E6%BC%AB")), QList<qint64>{10003});
    // %25 decodes to a percent sign, so the keyword is the text 100%, which fits no friend.
    EXPECT_EQ(friendIds(xiaoyu, QStringLiteral("?keyword=100%25")), QList<qint64>{});

    // The tag is kept for two comparisons. While the list is unchanged it gives 304 with an empty
    // body; after a friend is removed the same tag must give 200, so it has to change with the
    // content of the list.
    const QByteArray etag = first.header("ETag");
    ASSERT_FALSE(etag.isEmpty());
    const Answer unchanged = harness.call("GET", QStringLiteral("/api/v1/friends"), nullptr, xiaoyu, {{"If-None-Match", etag}});
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_TRUE(unchanged.body.isEmpty());

    // A page of two holds 10002 and 10003. Its cursor must lead on to 10011 and 10004, which
    // leaves 10010 for a third page.
    const Json paged = harness.call("GET", QStringLiteral("/api/v1/friends?limit=2"), nullptr, xiaoyu).data();
    ASSERT_EQ(paged["has_more"], true);
    EXPECT_EQ(friendIds(xiaoyu, QStringLiteral("?limit=2&cursor=") + QString::fromStdString(paged["next_cursor"])),
        (QList<qint64>{10011, 10004}));

    ASSERT_EQ(write("DELETE", QStringLiteral("/friends/10011"), nullptr, xiaoyu, "rm-1").code(), 0);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/friends"), nullptr, xiaoyu, {{"If-None-Match", etag}}).status, 200);
    // Only one side deleted the friendship, yet it must be gone from the other person's list as
    // well.
    EXPECT_FALSE(friendIds(harness.tokenFor(10011)).contains(10001));
    // The new key makes this a second deletion instead of a replay of rm-1, and with the
    // friendship already gone it finds nothing to delete.
    EXPECT_EQ(write("DELETE", QStringLiteral("/friends/10011"), nullptr, xiaoyu, "rm-2").status, 404);
}

TEST_F(FriendTest, ARequestIsSentAcceptedAndOpensTheChatWithAGreeting)
{
    // 10007 墨白 has a request from 10001 waiting; 10006 苏苏 has none to 10008.
    const QString laozhou = harness.tokenFor(10008);
    EXPECT_EQ(relationship(susu, "laozhou"), "none");
    // The message is sent with a space at each end, and the checks below expect it back trimmed.
    const Answer sent = write("POST", QStringLiteral("/friend_requests"),
        Json{{"user_id", 10008}, {"request_message", " 想请教一下 "}}, susu, "req-1");
    ASSERT_EQ(sent.code(), 0) << sent.body.constData();
    const qint64 requestId = sent.data()["id"].get<qint64>();
    EXPECT_EQ(sent.data()["status"], "pending");
    EXPECT_EQ(sent.data()["request_message"], "想请教一下");
    // The counterpart depends on who reads the request: the sender sees the receiver's nickname
    // here, while the receiver's incoming list further down shows the sender's.
    EXPECT_EQ(sent.data()["counterpart_nickname"], "老周聊技术");
    // The same key replays; a second request while one waits answers the waiting one.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10008}, {"request_message", " 想请教一下 "}},
                  susu, "req-1")
                  .header("Idempotent-Replayed"),
        "true");
    // This call has its own key and no message, so it is not a replay. Getting the first id back
    // shows that no second request was created.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10008}}, susu, "req-2").data()["id"], requestId);

    const Json candidates
        = harness.call("GET", QStringLiteral("/api/v1/friend_candidates?keyword=laozhou"), nullptr, susu).data();
    ASSERT_EQ(candidates["items"].size(), 1u);
    EXPECT_EQ(candidates["items"][0]["relationship_state"], "outgoing_pending");
    EXPECT_EQ(candidates["items"][0]["pending_request_id"], requestId);

    // The receiver learns of the request in three places, which must agree: the incoming list, the
    // count in the message center summary and the newest entry of the notifications, whose target
    // is the request's id.
    const Json incoming = harness.call("GET", QStringLiteral("/api/v1/friend_requests?direction=incoming"), nullptr, laozhou).data();
    ASSERT_EQ(incoming["items"].size(), 1u);
    EXPECT_EQ(incoming["items"][0]["counterpart_nickname"], "旅行者苏苏");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/message-center/summary"), nullptr, laozhou)
                  .data()["incoming_friend_request_count"],
        1);
    const Json notifications = harness.call("GET", QStringLiteral("/api/v1/me/notifications"), nullptr, laozhou).data();
    ASSERT_FALSE(notifications["items"].empty());
    EXPECT_EQ(notifications["items"][0]["event_type"], "friend.request.created");
    EXPECT_EQ(notifications["items"][0]["target_id"], requestId);

    // Only the receiver decides.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests/%1/decisions").arg(requestId), Json{{"decision", "accept"}}, susu,
                  "d-0")
                  .status,
        404);
    ChatService &chat = harness.platform().context().chat->service();
    // Read before the acceptance, because the check afterwards looks at the difference. Unread
    // messages already in the seeded data then do not matter, and the greeting must add exactly
    // one to the requester's total.
    const qint64 unreadBefore = chat.totalUnread(QStringLiteral("u10006")).data.get<qint64>();
    const Answer accepted = write("POST", QStringLiteral("/friend_requests/%1/decisions").arg(requestId),
        Json{{"decision", "accept"}}, laozhou, "d-1");
    ASSERT_EQ(accepted.code(), 0) << accepted.body.constData();
    EXPECT_EQ(accepted.data()["status"], "accepted");
    // The new friendship has to show in every view read here: the search, the friend lists of both
    // people and the relationship on the profile.
    EXPECT_EQ(relationship(susu, "laozhou"), "friend");
    EXPECT_TRUE(friendIds(susu).contains(10008));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/users/10008/profile"), nullptr, susu).data()["relationship"]["state"],
        "friend");
    EXPECT_TRUE(friendIds(laozhou).contains(10006));
    EXPECT_EQ(chat.totalUnread(QStringLiteral("u10006")).data.get<qint64>(), unreadBefore + 1);
    // A decision is final. The new key and the opposite choice make this a fresh attempt, which is
    // refused with 40913 instead of turning the acceptance around.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests/%1/decisions").arg(requestId), Json{{"decision", "reject"}},
                  laozhou, "d-2")
                  .code(),
        40913);
    // The same call that returned the waiting request earlier is now refused with 40910, because
    // the two are already friends.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10008}}, susu, "req-3").code(), 40910);
}

TEST_F(FriendTest, RequestsAreWithdrawnRejectedAndRefusedBetweenBlockedUsers)
{
    // The one outgoing request is the seeded one to 10007, so this test needs no request of its
    // own to withdraw.
    const Json outgoing = harness.call("GET", QStringLiteral("/api/v1/friend_requests?direction=outgoing"), nullptr, xiaoyu).data();
    ASSERT_EQ(outgoing["items"].size(), 1u);
    const qint64 toMobai = outgoing["items"][0]["id"].get<qint64>();
    // Withdrawing belongs to the sender. The receiver gets 404, and the request must survive that
    // attempt for the sender's own withdrawal to succeed next.
    EXPECT_EQ(write("DELETE", QStringLiteral("/friend_requests/%1").arg(toMobai), nullptr, harness.tokenFor(10007), "c-0").status,
        404);
    EXPECT_EQ(write("DELETE", QStringLiteral("/friend_requests/%1").arg(toMobai), nullptr, xiaoyu, "c-1").data()["status"],
        "canceled");
    EXPECT_EQ(relationship(xiaoyu, "mobai"), "none");

    const Json incoming = harness.call("GET", QStringLiteral("/api/v1/friend_requests?direction=incoming"), nullptr, xiaoyu).data();
    EXPECT_EQ(incoming["pending_count"], 2);
    // Two requests are waiting, and the first must be the one from 10006. The repeated request
    // below confirms this by returning the same id.
    const qint64 fromSusu = incoming["items"][0]["id"].get<qint64>();
    EXPECT_EQ(relationship(xiaoyu, "susu"), "incoming_pending");
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10001}}, susu, "again").data()["id"], fromSusu);
    // Asking in the opposite direction is treated differently from asking twice: 10006 gets the
    // waiting request back, but 10001, who has yet to answer it, is refused with 40912.
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10006}}, xiaoyu, "back").code(), 40912);
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests/%1/decisions").arg(fromSusu), Json{{"decision", "reject"}}, xiaoyu,
                  "r-1")
                  .data()["status"],
        "rejected");
    EXPECT_FALSE(friendIds(xiaoyu).contains(10006));

    // A block ends the friendship, hides the blocker from searches and refuses requests either way.
    ASSERT_EQ(write("PUT", QStringLiteral("/users/10002/block"), Json::object(), xiaoyu, "b-1").code(), 0);
    EXPECT_FALSE(friendIds(xiaoyu).contains(10002));
    // The next checks are made as the blocked person. Searching for the blocker finds nobody, a
    // request is refused with 40302, and the permission to send chat messages is gone.
    const QString yizhou = harness.tokenFor(10002);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/friend_candidates?keyword=xiaoyu"), nullptr, yizhou).data()["items"].size(),
        0u);
    EXPECT_EQ(write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10001}}, yizhou, "b-2").code(), 40302);
    // Chat ids are the user id with a "u" in front, as in u10003 for friend 10003, so this asks
    // whether 10002 may write to 10001.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/c2c_send_authorizations/u10001"), nullptr, yizhou).data()["can_send"],
        false);
    const Json blocked = harness.call("GET", QStringLiteral("/api/v1/me/blocked_users"), nullptr, xiaoyu).data();
    ASSERT_EQ(blocked["items"].size(), 1u);
    // This list gives the user id as text, unlike the numeric ids in the friend list.
    EXPECT_EQ(blocked["items"][0]["blocked_user_id"], "10002");
    ASSERT_EQ(write("DELETE", QStringLiteral("/users/10002/block"), nullptr, xiaoyu, "b-3").code(), 0);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/blocked_users"), nullptr, xiaoyu).data()["items"].size(), 0u);
}

TEST_F(FriendTest, RecommendationsLeaveOutFriendsAndPendingPeopleAndSearchFindsByHandlePhoneOrName)
{
    const Json recommended = harness.call("GET", QStringLiteral("/api/v1/friend_recommendations?limit=20"), nullptr, xiaoyu).data();
    QList<qint64> ids;
    for (const Json &item : recommended["items"])
        ids.append(item["id"].get<qint64>());
    // The viewer and the five friends must be missing, and so must people with a request waiting
    // in either direction, such as 10006, who asked the viewer, and 10007, whom the viewer asked.
    for (const qint64 excluded : {10001, 10002, 10003, 10004, 10006, 10007, 10009, 10010, 10011})
        EXPECT_FALSE(ids.contains(excluded)) << excluded;
    // The loop above would also pass on an empty list, so this check gives it meaning, and it
    // guards the access to the first item below.
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(recommended["items"][0]["recommendation_type"], "mutual_friends");

    struct Case {
        const char *keyword;
        QList<qint64> expected;
    };
    // Keywords go into the URL as they stand and must already be percent-encoded. %2B stands for a
    // plus sign, which could be read as a space if written plainly, so the fourth case finds the
    // same person by the number with its country code. %25 is a lone percent sign: it must match
    // nobody, whereas a search that took it for a wildcard would return everyone. The upper-case
    // handle shows that case is ignored.
    const QList<Case> cases{
        {"mobai", {10007}},
        {"MOBAI", {10007}},
        {"13800000005", {10005}},
        {"%2B8613800000005", {10005}},
        {"%E8%8B%8F%E8%8B%8F", {10006}}, // 苏苏
        {"%25", {}},
        {"xiaoyu", {}}, // the viewer is never their own candidate
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.keyword);
        const Answer answer = harness.call(
            "GET", QStringLiteral("/api/v1/friend_candidates?keyword=") + QString::fromLatin1(item.keyword), nullptr, xiaoyu);
        ASSERT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> found;
        for (const Json &candidate : answer.data()["items"])
            found.append(candidate["id"].get<qint64>());
        // Whole lists are compared, so an extra hit fails the case just as a missing one does.
        EXPECT_EQ(found, item.expected);
    }
}

TEST_F(FriendTest, DirectChatSettingsFollowTheirVersionAndEndingAFriendshipGuardsTheChat)
{
    const QString path = QStringLiteral("/me/friends/10003/conversation_preferences");
    // Puts the version in quotes, the form an entity tag has in this header, so version 0 is sent
    // as "0" with the quotes included.
    const auto ifMatch = [](qint64 version) {
        return QList<QPair<QByteArray, QByteArray>>{{"If-Match", '"' + QByteArray::number(version) + '"'}};
    };
    // Version 0 stands for settings that were never saved. The first save names 0 and moves the
    // version to 1, so a second save that still names 0 is out of date and refused with 40904.
    // Leaving the header out is a different error, 428, so a client cannot overwrite settings
    // without saying which version it read.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1") + path, nullptr, xiaoyu).data()["version"], 0);
    const Answer saved = harness.call("PUT", QStringLiteral("/api/v1") + path,
        Json{{"mute_notifications", true}, {"pinned", true}, {"conversation_remark", " 漫漫老师 "}}, xiaoyu, ifMatch(0));
    ASSERT_EQ(saved.code(), 0) << saved.body.constData();
    EXPECT_EQ(saved.data()["conversation_remark"], "漫漫老师");
    EXPECT_EQ(saved.data()["pinned"], true);
    EXPECT_EQ(saved.data()["version"], 1);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1") + path, Json{{"pinned", false}}, xiaoyu, ifMatch(0)).code(), 40904);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1") + path, Json{{"pinned", false}}, xiaoyu).status, 428);
    // 10007 only has a request waiting and is not a friend, so there are no direct chat settings
    // to read.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/friends/10007/conversation_preferences"), nullptr, xiaoyu).status,
        404);

    const Json c2c = harness.call("GET", QStringLiteral("/api/v1/me/conversation-preferences?conversation_type=c2c&limit=100"),
                            nullptr, xiaoyu)
                         .data();
    QList<qint64> ids;
    // The ids arrive as text here and are converted so that they can be compared as numbers.
    for (const Json &item : c2c["items"])
        ids.append(QString::fromStdString(item["friend_user_id"]).toLongLong());
    // Every friend is listed, with or without saved settings, and by rising user id rather than by
    // nickname as in the friend list. Index 1 is therefore 10003, saved above, and index 0 is
    // 10002, for whom nothing was saved.
    EXPECT_EQ(ids, (QList<qint64>{10002, 10003, 10004, 10010, 10011}));
    EXPECT_EQ(c2c["items"][1]["has_preference"], true);
    EXPECT_EQ(c2c["items"][1]["mute_notifications"], true);
    EXPECT_EQ(c2c["items"][0]["has_preference"], false);
    const Json paged = harness.call("GET", QStringLiteral("/api/v1/me/conversation-preferences?conversation_type=chat_group&limit=2"),
                              nullptr, xiaoyu)
                           .data();
    // The cursor is an id, and the next page starts after it: 302 leads to group 303.
    EXPECT_EQ(paged["next_cursor"], "302");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/conversation-preferences?conversation_type=chat_group&cursor=302"),
                  nullptr, xiaoyu)
                  .data()["items"][0]["chat_group_id"],
        "303");

    // Removing a friend ends the direct chat for both; a new friendship reopens it in a new period.
    ASSERT_EQ(write("DELETE", QStringLiteral("/friends/10011"), nullptr, xiaoyu, "end").code(), 0);
    const QString nanfeng = harness.tokenFor(10011);
    // The removed friend asks and the other accepts, which takes the pair through the ordinary
    // request path to a new friendship.
    const qint64 request = write("POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10001}}, nanfeng, "again").data()["id"];
    ASSERT_EQ(write("POST", QStringLiteral("/friend_requests/%1/decisions").arg(request), Json{{"decision", "accept"}}, xiaoyu, "ok")
                  .code(),
        0);
    // Both people must see the same two events in the same order: the end of the first period,
    // with epoch 1, then the reopening, with epoch 2. The exact size also shows that the seeded
    // friendship itself left no event.
    for (const QString &token : {xiaoyu, nanfeng}) {
        const Json guards = harness.call("GET", QStringLiteral("/api/v1/me/c2c-conversation-guards?after_id=0&limit=100"), nullptr, token).data();
        ASSERT_EQ(guards["items"].size(), 2u);
        EXPECT_EQ(guards["items"][0]["event_type"], "terminated");
        EXPECT_EQ(guards["items"][0]["relation_epoch"], 1);
        EXPECT_EQ(guards["items"][1]["event_type"], "relationship_reopened");
        EXPECT_EQ(guards["items"][1]["relation_epoch"], 2);
        EXPECT_EQ(guards["has_more"], false);
        // Reading on from the last id must give nothing, so after_id excludes the event it names;
        // a client that polls this way does not get an event twice.
        const qint64 last = guards["next_after_id"];
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/c2c-conversation-guards?after_id=%1").arg(last), nullptr, token)
                      .data()["items"]
                      .size(),
            0u);
    }
}

// Malformed friend requests get the API's envelope and change nothing.
TEST_F(FriendTest, MalformedRequestsAreRefusedWithTheEnvelope)
{
    // The name only labels failures. The status is the HTTP one, while the code is the finer one
    // inside the envelope.
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        Json body;
        int status;
        qint64 code;
    };
    // Long enough to be refused. If it were accepted, it would create a request to the existing
    // user 10008, and the count of outgoing requests at the end would be 2.
    const QString tooLong(241, QChar(0x597D));
    // Three kinds of refusal appear: 400 with 40001 for input of the wrong shape or value, 422
    // with 42201 for well-formed requests aimed at oneself, and 404 with 40401 for a target that
    // cannot be found.
    const QList<Case> cases{
        {"no user", "POST", QStringLiteral("/friend_requests"), Json::object(), 400, 40001},
        {"text user", "POST", QStringLiteral("/friend_requests"), Json{{"user_id", "abc"}}, 400, 40001},
        {"array body", "POST", QStringLiteral("/friend_requests"), Json::array({1}), 400, 40001},
        {"message too long", "POST", QStringLiteral("/friend_requests"),
            Json{{"user_id", 10008}, {"request_message", tooLong.toStdString()}}, 400, 40001},
        {"self", "POST", QStringLiteral("/friend_requests"), Json{{"user_id", 10001}}, 422, 42201},
        {"unknown user", "POST", QStringLiteral("/friend_requests"), Json{{"user_id", 99999}}, 404, 40401},
        {"bad decision", "POST", QStringLiteral("/friend_requests/1/decisions"), Json{{"decision", "maybe"}}, 400, 40001},
        {"no decision", "POST", QStringLiteral("/friend_requests/1/decisions"), Json::object(), 400, 40001},
        {"bad request id", "POST", QStringLiteral("/friend_requests/x/decisions"), Json{{"decision", "accept"}}, 404, 40401},
        {"bad direction", "GET", QStringLiteral("/friend_requests?direction=sideways"), nullptr, 400, 40001},
        {"bad cursor", "GET", QStringLiteral("/friend_requests?cursor=%21%21"), nullptr, 400, 40001},
        {"bad limit", "GET", QStringLiteral("/friends?limit=many"), nullptr, 400, 40001},
        {"empty keyword", "GET", QStringLiteral("/friend_candidates?keyword=%20"), nullptr, 400, 40001},
        {"block self", "PUT", QStringLiteral("/users/10001/block"), Json::object(), 422, 42201},
        {"block nobody", "PUT", QStringLiteral("/users/99999/block"), Json::object(), 404, 40401},
        {"not a chat id", "GET", QStringLiteral("/me/c2c_send_authorizations/x1"), nullptr, 404, 40401},
        {"preference type", "GET", QStringLiteral("/me/conversation-preferences?conversation_type=dm"), nullptr, 400, 40001},
        {"preference cursor", "GET", QStringLiteral("/me/conversation-preferences?conversation_type=c2c&cursor=-4"), nullptr, 400,
            40001},
        {"guard cursor", "GET", QStringLiteral("/me/c2c-conversation-guards?after_id=x"), nullptr, 400, 40001},
        {"remark not text", "PUT", QStringLiteral("/me/friends/10003/conversation_preferences"), Json{{"conversation_remark", 3}},
            400, 40001},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // No Idempotency-Key or If-Match header is sent. The last case still expects 400 and not
        // 428, so a malformed body has to be noticed before the missing version.
        const Answer answer = harness.call(item.method, QStringLiteral("/api/v1") + item.path, item.body, xiaoyu);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_EQ(answer.code(), item.code);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
    // Only the seeded request to 10007 may remain, which shows that none of the refused calls
    // stored a request.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/friend_requests?direction=outgoing"), nullptr, xiaoyu)
                  .data()["items"]
                  .size(),
        1u);
    // An empty token counts as signed out, and the friend list requires a user.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/friends"), nullptr, {}).status, 401);
}

} // namespace
