#include "chat/chat_hub.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using servertest::Answer;
using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::PlatformHarness;

namespace {

Json contactRulesText(const QString &text)
{
    return Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", json::utf8(text)}}})}};
}

// Sample users online on sockets of their own; the socket answers what the REST side answers about who may reach
// whom. 10001 and 10002 are friends, 10001 and 10005 share group 302, 10009 knows 10001 from nowhere.
class ChatContactRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<PlatformHarness>();
        for (const qint64 user : {10001, 10002, 10004, 10005, 10009}) {
            sockets[user] = std::make_unique<ChatTestSocket>(harness->origin());
            ASSERT_EQ(chatCodeOf(sockets[user]->login(harness->platform(), user)), 0);
        }
    }

    ChatHub &chat() { return *harness->platform().context().chat; }
    ChatTestSocket &as(qint64 user) { return *sockets.at(user); }
    Answer rest(const QByteArray &method, const QString &path, qint64 user, const Json &body = nullptr)
    {
        return harness->call(method, QStringLiteral("/api/v1") + path, body, harness->tokenFor(user),
            {{"Idempotency-Key", QByteArray("key-") + QByteArray::number(++keys)}});
    }
    // The REST side's answer: empty when it may send, else its reason.
    QString restReason(qint64 from, qint64 to)
    {
        const Json data = rest("GET", QStringLiteral("/me/c2c_send_authorizations/u%1").arg(to), from).data();
        EXPECT_EQ(data["can_send"], data["reason"].is_null());
        return data["reason"].is_string() ? QString::fromStdString(data["reason"]) : QString();
    }
    qint64 sendC2c(qint64 from, qint64 to, const QString &text)
    {
        return chatCodeOf(as(from).call(QStringLiteral("sendMessage"),
            Json{{"receiver", json::utf8(QStringLiteral("u%1").arg(to))}, {"message", contactRulesText(text)}}));
    }
    int heardTexts(qint64 user, const QString &text)
    {
        int count = 0;
        for (const Json &push : as(user).pushes())
            if (push["op"] == "newMessage" && servertest::chatMessageText(push["data"]["message"]) == text)
                ++count;
        return count;
    }
    Json usersInfo(const QString &userId)
    {
        return as(10001).call(QStringLiteral("getUsersInfo"), Json{{"user_ids", Json::array({json::utf8(userId)})}})["data"][0];
    }

    std::unique_ptr<PlatformHarness> harness;
    std::map<qint64, std::unique_ptr<ChatTestSocket>> sockets;
    int keys = 0;
};

// Each pair's C2C send is refused on the socket exactly when the REST check says it may not send, with the
// chat service's code for that reason, and a refused text reaches nobody.
TEST_F(ChatContactRulesTest, ASendIsRefusedWhereTheRestCheckRefusesIt)
{
    ASSERT_EQ(rest("PUT", QStringLiteral("/users/10001/block"), 10002).code(), 0);
    struct Case {
        const char *name;
        qint64 from;
        qint64 to;
        QString reason;
        qint64 code;
    };
    const QList<Case> cases{
        {"the blocked one writes to the blocker", 10001, 10002, QStringLiteral("blocked"), 20007},
        {"the blocker writes to the blocked one", 10002, 10001, QStringLiteral("blocked"), 20007},
        {"a stranger writes", 10009, 10001, QStringLiteral("not_friend"), 20009},
        {"to a stranger", 10001, 10009, QStringLiteral("not_friend"), 20009},
        {"members of one group", 10005, 10001, QString(), 0},
        {"friends", 10004, 10001, QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restReason(c.from, c.to), c.reason);
        const QString text = QStringLiteral("%1 写给 %2").arg(c.from).arg(c.to);
        EXPECT_EQ(sendC2c(c.from, c.to, text), c.code);
        if (c.code == 0) {
            EXPECT_FALSE(as(c.to).waitPush(QStringLiteral("newMessage"), [&](const Json &data) {
                return servertest::chatMessageText(data["message"]) == text;
            }).is_null());
        }
    }
    // A last message of an allowed pair arrived, so the refused ones, sent before it, would have too.
    ASSERT_EQ(sendC2c(10004, 10001, QStringLiteral("最后一条")), 0);
    ASSERT_FALSE(as(10001).waitPush(QStringLiteral("newMessage"), [](const Json &data) {
        return servertest::chatMessageText(data["message"]) == QStringLiteral("最后一条");
    }).is_null());
    for (const Case &c : cases) {
        if (c.code == 0)
            continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heardTexts(c.to, QStringLiteral("%1 写给 %2").arg(c.from).arg(c.to)), 0);
    }
    const Json history = as(10002).call(QStringLiteral("getHistoryMessageList"), Json{{"count", 20}, {"user_id", "u10001"}});
    for (const Json &message : history["data"])
        EXPECT_NE(servertest::chatMessageText(message), QStringLiteral("10001 写给 10002"));

    // Lifting the block lets them write again as far as the REST side says: the block ended their friendship,
    // but they still share groups 301 and 302.
    ASSERT_EQ(rest("DELETE", QStringLiteral("/users/10001/block"), 10002).code(), 0);
    EXPECT_EQ(restReason(10001, 10002), QString());
    EXPECT_EQ(sendC2c(10001, 10002, QStringLiteral("解除之后")), 0);
}

// A user creating a group over the socket puts into it only friends and members of a group the user manages;
// anybody else, or someone either side blocked, is refused and the group is not made. The REST creation agrees.
TEST_F(ChatContactRulesTest, AGroupCreatedOverTheSocketTakesOnlyMembersWhoAgreedToKnowTheCreator)
{
    const auto create = [this](qint64 creator, const std::string &groupId, const QList<qint64> &members) {
        Json list = Json::array();
        for (const qint64 member : members)
            list.push_back(Json{{"user_id", json::utf8(QStringLiteral("u%1").arg(member))}});
        return chatCodeOf(as(creator).call(QStringLiteral("createGroup"),
            Json{{"group_id", groupId}, {"group_type", "Public"}, {"group_name", "新群"}, {"member_list", list}}));
    };
    EXPECT_EQ(create(10001, "strangers", {10002, 10009}), 6017);
    EXPECT_TRUE(chat().groupMemberIds(QStringLiteral("strangers")).isEmpty());
    EXPECT_EQ(as(10009).pushCount(QStringLiteral("newConversation")), 0);
    // 10005 is no friend of 10001's, and only a member of 302, which 10002 owns and 10001 administers.
    EXPECT_EQ(create(10005, "co-member", {10001}), 6017);
    // 10002 is no friend of 10004's but a member of 301, which 10004 owns.
    ASSERT_EQ(create(10004, "managed", {10001, 10002}), 0);
    EXPECT_EQ(chat().groupMemberIds(QStringLiteral("managed")), (QList<qint64>{10004, 10001, 10002}));

    ASSERT_EQ(rest("PUT", QStringLiteral("/users/10004/block"), 10001).code(), 0);
    EXPECT_EQ(create(10004, "after-block", {10001}), 6017);
    EXPECT_EQ(create(10001, "after-block", {10004}), 6017);
    EXPECT_TRUE(chat().groupMemberIds(QStringLiteral("after-block")).isEmpty());

    const auto reserve = [this](qint64 owner, const QList<qint64> &invitees) {
        Json list = Json::array();
        for (const qint64 invitee : invitees)
            list.push_back(Json{{"user_id", invitee}, {"source_type", "friend"}});
        return rest("POST", QStringLiteral("/chat-groups"), owner, Json{{"initial_invitees", list}}).status;
    };
    EXPECT_EQ(reserve(10001, {10002, 10009}), 400);
    EXPECT_EQ(reserve(10001, {10002, 10004}), 400);
    EXPECT_EQ(reserve(10001, {10002, 10003}), 200);
}

// The chat profile is the caller's own and mirrors the platform's: another's nickname (or one made up), another's
// picture, or an attempt to name another user changes nothing; the nickname the platform holds is taken.
TEST_F(ChatContactRulesTest, SetSelfInfoTakesOnlyTheCallersOwnPlatformProfile)
{
    const std::string ownFace = usersInfo(QStringLiteral("u10001"))["face_url"].get<std::string>();
    const std::string otherFace = usersInfo(QStringLiteral("u10002"))["face_url"].get<std::string>();
    struct Case {
        const char *name;
        Json data;
    };
    const QList<Case> refusals{
        {"another's nickname", Json{{"nick_name", "陈一舟"}, {"face_url", ownFace}}},
        {"a made-up nickname", Json{{"nick_name", "官方客服"}, {"face_url", ownFace}}},
        {"no nickname", Json{{"nick_name", ""}, {"face_url", ownFace}}},
        {"another's picture", Json{{"nick_name", "林小雨"}, {"face_url", otherFace}}},
        {"naming another user", Json{{"user_id", "u10002"}, {"nick_name", "改掉你的名字"}, {"face_url", otherFace}}},
    };
    for (const Case &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(chatCodeOf(as(10001).call(QStringLiteral("setSelfInfo"), refusal.data)), 6017);
    }
    EXPECT_EQ(as(10001).pushCount(QStringLiteral("selfInfoUpdated")), 0);
    EXPECT_EQ(usersInfo(QStringLiteral("u10001"))["nick_name"], "林小雨");
    EXPECT_EQ(usersInfo(QStringLiteral("u10001"))["face_url"], ownFace);
    EXPECT_EQ(usersInfo(QStringLiteral("u10002"))["nick_name"], "陈一舟");

    // After the platform profile changed, the chat profile follows it.
    ASSERT_EQ(harness->call("PATCH", QStringLiteral("/api/v1/me/profile"), Json{{"nickname", "小雨点"}},
                  harness->tokenFor(10001), {{"If-Match", "\"1\""}})
                  .code(),
        0);
    EXPECT_EQ(chatCodeOf(as(10001).call(QStringLiteral("setSelfInfo"), Json{{"nick_name", "林小雨"}, {"face_url", ownFace}})),
        6017);
    ASSERT_EQ(chatCodeOf(as(10001).call(QStringLiteral("setSelfInfo"), Json{{"nick_name", "小雨点"}, {"face_url", ownFace}})), 0);
    EXPECT_EQ(as(10001).waitPush(QStringLiteral("selfInfoUpdated"))["user"]["nick_name"], "小雨点");
    EXPECT_EQ(usersInfo(QStringLiteral("u10001"))["nick_name"], "小雨点");
}

} // namespace
