/*
 * Checks how chat groups are created, changed and dismissed, by calling the hub directly in the
 * test's process and by sending requests over users' sockets. Each test starts from a new harness
 * with three users logged in. A step changes something through one route, then the sockets of the
 * users concerned are checked for the pushes, and later reads for the stored state. Steps within a
 * test depend on the roles and membership left by earlier ones, so they cannot be reordered
 * freely. Waiting for a push does not remove it from the socket's record, which is why some waits
 * need a predicate and some counts include pushes already seen.
 */
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::chatMessageText;
using servertest::PlatformHarness;

namespace {

// What the platform's own families do in chat (a new group and its members, roles, profile, a greeting), heard
// by the members on their sockets.
class ChatGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // googletest builds a new fixture object for each TEST_F, so groups, pins and mute options
        // set by one test do not reach the next.
        harness = std::make_unique<PlatformHarness>();
        for (const qint64 user : {10001, 10002, 10005}) {
            sockets[user] = std::make_unique<ChatTestSocket>(harness->origin());
            // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
            // user who is not logged in.
            ASSERT_EQ(chatCodeOf(sockets[user]->login(harness->platform(), user)), 0);
        }
    }

    ChatHub &chat() { return *harness->platform().context().chat; }
    // Only the three users of SetUp have a socket here; at() throws for any other id instead of
    // adding a null entry, as operator[] would.
    ChatTestSocket &as(qint64 user) { return *sockets.at(user); }

    // Declared before the sockets, so it is destroyed after them: members are destroyed in reverse
    // order, and the clients go while the server still exists.
    std::unique_ptr<PlatformHarness> harness;
    std::map<qint64, std::unique_ptr<ChatTestSocket>> sockets;
};

TEST_F(ChatGroupsTest, ThePlatformManagesAGroupAndItsMembersHearIt)
{
    const QString group = chatIds::imGroupId(311);
    // User 99999 does not exist, so the whole creation is refused. The next call succeeds with the
    // same id, which shows that the refusal left no group behind.
    EXPECT_FALSE(chat().createGroup(group, QStringLiteral("Public"), QStringLiteral("新群"), {}, 10001, {99999}));
    ASSERT_TRUE(chat().createGroup(group, QStringLiteral("Public"), QStringLiteral("新群"), {}, 10001, {10002}));
    // The id is taken by now, so a second creation fails even though its name differs.
    EXPECT_FALSE(chat().createGroup(group, QStringLiteral("Public"), QStringLiteral("又一个"), {}, 10001, {}));
    const Json invited = as(10002).waitPush(QStringLiteral("newMessage"));
    // A member named at creation gets a tip of type 2; one added afterwards, as 10005 is below,
    // gets type 1.
    EXPECT_EQ(invited["message"]["message_elem_array"][0]["tips_type"], 2);
    EXPECT_EQ(invited["message"]["message_elem_array"][0]["tips_member_list"][0]["member_user_id"], "u10002");
    EXPECT_FALSE(as(10002).waitPush(QStringLiteral("newConversation")).is_null());

    // 10002 is already a member. The call still succeeds and adds only 10005, so the list below
    // holds each id once.
    ASSERT_TRUE(chat().addGroupMembers(group, {10005, 10002}));
    EXPECT_EQ(chat().groupMemberIds(group), (QList<qint64>{10001, 10002, 10005}));
    EXPECT_EQ(as(10005).waitPush(QStringLiteral("newMessage"))["message"]["message_elem_array"][0]["tips_type"], 1);

    EXPECT_FALSE(chat().setGroupAdministrator(group, 10002, 10005, true)); // only the owner names administrators
    ASSERT_TRUE(chat().setGroupAdministrator(group, 10001, 10002, true));
    EXPECT_EQ(as(10005).waitPush(QStringLiteral("grantAdministrator"))["members"][0]["member_user_id"], "u10002");

    // From here on 10002 is the owner and 10001 is not. The removal, the quitting and both
    // dismissals below depend on this change of roles.
    ASSERT_TRUE(chat().transferGroupOwner(group, 10001, 10002));
    const Json owner = as(10001).waitPush(QStringLiteral("groupInfoChanged"));
    // A change of owner is reported as change_type 5, with the new owner's id in the "u" form that
    // the socket protocol uses.
    EXPECT_EQ(owner["changes"][0], (Json{{"change_type", 5}, {"change_value", "u10002"}}));

    // The two null strings produce no entry in the push: four values are passed, but only the name
    // (change_type 1) and the text (change_type 3) are reported.
    ASSERT_TRUE(chat().setGroupProfile(group, QStringLiteral("周末骑行"), QString(), QStringLiteral("周六早上八点集合"), QString()));
    // The predicate picks the rename by its change_type, because a groupInfoChanged from the
    // transfer above would match by name alone.
    const Json renamed = as(10005).waitPush(
        QStringLiteral("groupInfoChanged"), [](const Json &data) { return data["changes"][0]["change_type"] == 1; });
    ASSERT_EQ(renamed["changes"].size(), 2u);
    EXPECT_EQ(renamed["changes"][0], (Json{{"change_type", 1}, {"change_value", "周末骑行"}}));
    EXPECT_EQ(renamed["changes"][1]["change_type"], 3);
    // The group's name also has to reach the conversation list. The group is 10005's latest
    // activity, so its row comes first.
    const Json page = as(10005).call(QStringLiteral("getConversationList"))["data"]["conversation_list"];
    EXPECT_EQ(page[0]["show_name"], "周末骑行");

    EXPECT_FALSE(chat().removeGroupMembers(group, 10005, {10001})); // a member may not remove anyone
    ASSERT_TRUE(chat().removeGroupMembers(group, 10002, {10005}));
    EXPECT_EQ(as(10005).waitPush(QStringLiteral("memberKicked"))["members"][0]["member_user_id"], "u10005");
    // Once removed, 10005 gets 10007, the answer to someone outside a group that exists. After the
    // dismissal below the code is 10010, because the group itself is gone.
    EXPECT_EQ(chatCodeOf(as(10005).call(QStringLiteral("getHistoryMessageList"), Json{{"count", 5}, {"group_id", json::utf8(group)}})),
        10007);

    ASSERT_TRUE(chat().quitGroup(group, 10001));
    EXPECT_FALSE(as(10001).waitPush(QStringLiteral("quitFromGroup")).is_null());
    // The two sides of a departure hear different pushes: the one who leaves gets quitFromGroup,
    // and a remaining member gets memberLeave.
    EXPECT_EQ(as(10002).waitPush(QStringLiteral("memberLeave"))["member"]["member_user_id"], "u10001");

    // 10001 created the group but has since handed it over and left, so only 10002 can dismiss it.
    EXPECT_FALSE(chat().dismissGroup(group, 10001));
    ASSERT_TRUE(chat().dismissGroup(group, 10002));
    EXPECT_FALSE(as(10002).waitPush(QStringLiteral("groupDismissed")).is_null());
    EXPECT_EQ(chatCodeOf(as(10002).call(QStringLiteral("sendMessage"),
                  Json{{"group_id", json::utf8(group)},
                      {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "x"}}})}}}})),
        10010);
    EXPECT_TRUE(chat().groupMemberIds(group).isEmpty());
}

TEST_F(ChatGroupsTest, AGreetingOfTheFriendsFamilyAndAMutedPeer)
{
    // The first id is the sender and the second the receiver. An unknown receiver makes the call
    // return false, as the last check of this block shows.
    ASSERT_TRUE(chat().sendC2cText(10005, 10001, QStringLiteral("我们已经是好友啦")));
    const Json greeting = as(10001).waitPush(QStringLiteral("newMessage"));
    EXPECT_EQ(chatMessageText(greeting["message"]), QStringLiteral("我们已经是好友啦"));
    EXPECT_FALSE(chat().sendC2cText(10005, 99999, QStringLiteral("x")));

    // A peer whose messages 10001 chose not to receive is neither heard nor counted.
    ASSERT_EQ(chatCodeOf(as(10001).call(QStringLiteral("setC2cReceiveMessageOpt"),
                  Json{{"user_ids", Json::array({"u10002"})}, {"opt", 1}})),
        0);
    // Taken after the greeting, so this baseline already includes it, and only the two messages
    // sent below can move the total.
    const Json before = as(10001).call(QStringLiteral("getTotalUnreadMessageCount"))["data"];
    ASSERT_EQ(chatCodeOf(as(10002).call(QStringLiteral("sendMessage"),
                  Json{{"receiver", "u10001"},
                      {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "在吗"}}})}}}})),
        0);
    ASSERT_EQ(chatCodeOf(as(10005).call(QStringLiteral("sendMessage"),
                  Json{{"receiver", "u10001"},
                      {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "收到吗"}}})}}}})),
        0);
    // The greeting is still on record and would satisfy a wait without a predicate. The muted
    // message was sent before this one, so once this one is heard the count below can tell whether
    // the muted one was pushed.
    const Json heard = as(10001).waitPush(QStringLiteral("newMessage"),
        [](const Json &data) { return chatMessageText(data["message"]) == QStringLiteral("收到吗"); });
    EXPECT_TRUE(heard.is_object());
    // The greeting and 10005's message make two; a push from the muted 10002 would make three.
    EXPECT_EQ(as(10001).pushCount(QStringLiteral("newMessage")), 2);
    EXPECT_EQ(as(10001).call(QStringLiteral("getTotalUnreadMessageCount"))["data"], before.get<qint64>() + 1);
}

// A group message moves every member's conversation at once: what each member hears (the conversation, the
// total, the message) is what reading them afresh answers, for a member who had deleted the conversation (it
// comes back as new), one who pinned it, one mentioned, and the sender.
TEST_F(ChatGroupsTest, EachMemberHearsTheConversationAndTotalThatReadingThemAnswers)
{
    const Json conversationIds = Json::array({"group_@TGS#302"});
    ASSERT_EQ(chatCodeOf(as(10005).call(QStringLiteral("deleteConversationList"), Json{{"conversation_ids", conversationIds}})), 0);
    ASSERT_EQ(chatCodeOf(as(10001).call(QStringLiteral("pinConversation"),
                  Json{{"conversation_id", "group_@TGS#302"}, {"is_pinned", true}})),
        0);
    // Drops whatever the deletion, the pin and the logins pushed, so that the totals of three at
    // the end count only what the group message caused.
    for (const qint64 user : {10001, 10002, 10005})
        as(user).clearPushes();
    const Json sent = as(10002).call(QStringLiteral("sendMessage"),
        Json{{"group_id", "@TGS#302"},
            {"message", Json{{"message_local_id", "local-9"}, {"message_group_at_user_array", Json::array({"u10001"})},
                            {"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "@林小雨 周六几点？"}}})}}}});
    ASSERT_EQ(chatCodeOf(sent), 0);
    const Json msgId = sent["data"]["message_msg_id"];
    // 10005 deleted the conversation, so it returns as newConversation. The other two still have
    // it and hear conversationChanged, the sender included.
    const QList<std::pair<qint64, QString>> heard{{10001, QStringLiteral("conversationChanged")},
        {10002, QStringLiteral("conversationChanged")}, {10005, QStringLiteral("newConversation")}};
    for (const auto &[user, op] : heard) {
        SCOPED_TRACE(user);
        const Json pushed = as(user).waitPush(op, [&](const Json &data) {
            return data["conversations"][0]["last_message"]["message_msg_id"] == msgId;
        });
        ASSERT_TRUE(pushed.is_object());
        const Json list = as(user).call(QStringLiteral("getConversationList"))["data"]["conversation_list"];
        const auto read = std::find_if(
            list.begin(), list.end(), [](const Json &row) { return row["conversation_id"] == "group_@TGS#302"; });
        ASSERT_NE(read, list.end());
        // Compares the whole row, so a field that is computed differently for the push and for the
        // list fails here, whichever field it is.
        EXPECT_EQ(pushed["conversations"][0], *read);
        // The sender has nothing new to read: its own message changes its conversation but brings
        // neither a new total nor a newMessage.
        if (user == 10002) {
            EXPECT_EQ(as(user).pushCount(QStringLiteral("totalUnreadChanged")), 0);
            EXPECT_EQ(as(user).pushCount(QStringLiteral("newMessage")), 0);
            continue;
        }
        EXPECT_EQ(as(user).waitPush(QStringLiteral("totalUnreadChanged"))["total"],
            as(user).call(QStringLiteral("getTotalUnreadMessageCount"))["data"]);
        // History starts with the newest message, so a count of 1 returns the one just sent, as
        // this member sees it.
        const Json history
            = as(user).call(QStringLiteral("getHistoryMessageList"), Json{{"count", 1}, {"group_id", "@TGS#302"}})["data"];
        EXPECT_EQ(as(user).waitPush(QStringLiteral("newMessage"))["message"], history[0]);
    }
    // One push each for the conversation, the total and the message; a repeated or extra push
    // would raise the number.
    EXPECT_EQ(as(10001).pushes().size(), 3);
    EXPECT_EQ(as(10005).pushes().size(), 3);
}

// A user creates a group over the socket: the creator is its owner whatever the member list says, and an id the
// creator chose is checked before anything is stored.
TEST_F(ChatGroupsTest, AGroupCreatedOverTheSocketIsOwnedByItsCreatorAndItsIdIsChecked)
{
    // Fields in data replace the defaults, so a case lists only what it changes, such as a
    // different group_name.
    const auto create = [this](qint64 user, const Json &data) {
        Json request{{"group_type", "Public"}, {"group_name", "读书会"}};
        request.update(data);
        return as(user).call(QStringLiteral("createGroup"), request);
    };
    const Json created = create(10002,
        Json{{"group_id", "book-club_1"},
            {"member_list", Json::array({Json{{"user_id", "u10001"}, {"role", 3}}, Json{{"user_id", "u10002"}, {"role", 2}}})}});
    ASSERT_EQ(chatCodeOf(created), 0);
    EXPECT_EQ(created["data"], "book-club_1");
    // The creator comes first and appears once, although the member list named 10002 second and
    // with a role of its own.
    EXPECT_EQ(chat().groupMemberIds(QStringLiteral("book-club_1")), (QList<qint64>{10002, 10001}));
    // Only the owner names administrators: the creator is the owner, the member who asked to be one is not.
    EXPECT_FALSE(chat().setGroupAdministrator(QStringLiteral("book-club_1"), 10001, 10005, true));
    EXPECT_TRUE(chat().setGroupAdministrator(QStringLiteral("book-club_1"), 10002, 10001, true));

    struct Case {
        const char *name;
        Json data;
        qint64 code;
    };
    // Code 10021 means that the id is taken, and 6017 that the request is malformed. The 49-byte
    // id is one past the limit, while 读书会 is only 9 bytes in UTF-8 and so fails for its
    // characters, not its length.
    const QList<Case> refusals{
        {"an id in use, the sample world's", Json{{"group_id", "@TGS#302"}}, 10021},
        {"an id in use, a user's", Json{{"group_id", "book-club_1"}, {"group_name", "抢注"}}, 10021},
        {"an id of the service's own form", Json{{"group_id", "@TGS#399"}}, 6017},
        {"an id past 48 bytes", Json{{"group_id", std::string(49, 'g')}}, 6017},
        {"an id with a space", Json{{"group_id", "book club"}}, 6017},
        {"an id with a control character", Json{{"group_id", "book\nclub"}}, 6017},
        {"an id outside ASCII", Json{{"group_id", "读书会"}}, 6017},
        {"an id that is not text", Json{{"group_id", 302}}, 6017},
        {"a member who does not exist", Json{{"group_id", "book-club_2"}, {"member_list", Json::array({Json{{"user_id", "u99999"}}})}}, 6017},
        {"a member list that is not a list", Json{{"group_id", "book-club_2"}, {"member_list", "u10001"}}, 6017},
    };
    for (const Case &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(chatCodeOf(create(10001, refusal.data)), refusal.code);
    }
    // Nothing refused was stored or changed.
    EXPECT_EQ(chat().groupMemberIds(QStringLiteral("book-club_1")), (QList<qint64>{10002, 10001}));
    EXPECT_TRUE(chat().groupMemberIds(QStringLiteral("book-club_2")).isEmpty());
    EXPECT_TRUE(chat().groupMemberIds(QStringLiteral("@TGS#399")).isEmpty());
    const Json page = as(10002).call(QStringLiteral("getConversationList"))["data"]["conversation_list"];
    const auto club = std::find_if(page.begin(), page.end(), [](const Json &row) { return row["conversation_id"] == "group_book-club_1"; });
    ASSERT_NE(club, page.end());
    // The name is still the first one, so the refused attempt to reuse this id under another name
    // changed nothing.
    EXPECT_EQ((*club)["show_name"], "读书会");
    // The hub accepts from the platform an id that the socket refused. It also refuses ids in use,
    // so this success shows that the refused request had not reserved it.
    EXPECT_TRUE(chat().createGroup(QStringLiteral("@TGS#399"), QStringLiteral("Public"), QStringLiteral("平台的群"), {}, 10001, {}));

    // 48 bytes is still an id; without one the service picks its own; a socket not logged in creates nothing.
    EXPECT_EQ(chatCodeOf(create(10001, Json{{"group_id", std::string(48, 'g')}})), 0);
    const Json chosen = create(10001, Json::object());
    ASSERT_EQ(chatCodeOf(chosen), 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_TRUE(chosen["data"].get<std::string>().rfind("@TGS#_", 0) == 0);
    ChatTestSocket stranger(harness->origin());
    EXPECT_EQ(chatCodeOf(stranger.call(QStringLiteral("createGroup"),
                  Json{{"group_id", "book-club_3"}, {"group_type", "Public"}, {"group_name", "x"}})),
        6014);
    EXPECT_TRUE(chat().groupMemberIds(QStringLiteral("book-club_3")).isEmpty());
}

} // namespace
