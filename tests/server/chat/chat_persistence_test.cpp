/*
 * Runs a server twice on one data folder and checks what the second run still knows. The first run
 * creates a group, sends a private message and pins the group's conversation, then its platform
 * and socket leave scope, so it is gone before the second one starts. Both logins of the second
 * run reuse signatures issued in the first, and what they read back is compared with what was
 * written before.
 */
#include "app/local_platform.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using servertest::ChatTestSocket;
using servertest::chatMessageText;

namespace {

// A failed start is thrown, because a fatal gtest assertion cannot be used in a function that
// returns a value.
std::unique_ptr<LocalPlatform> chatPlatformOn(const QString &folder)
{
    LocalPlatform::Options options;
    options.dataDir = folder;
    options.requestLog = false;
    auto platform = std::make_unique<LocalPlatform>(options);
    if (!platform->start())
        throw std::runtime_error(platform->error().toStdString());
    return platform;
}

Json chatLogin(ChatTestSocket &socket, const QString &userId, const QString &sig)
{
    // Takes the signature from the caller, unlike ChatTestSocket::login, which issues a fresh one
    // and so could not show that an old one still works.
    return socket.call(QStringLiteral("login"), Json{{"user_id", json::utf8(userId)}, {"user_sig", json::utf8(sig)},
        {"sdk_app_id", 1400000001}});
}

// Conversations, history, unread counts, pins, groups and signatures survive a restart on the same folder.
TEST(ChatPersistenceTest, TheChatWorldSurvivesARestart)
{
    // Declared outside the inner block so that the folder outlives both platforms; QTemporaryDir
    // deletes it when destroyed.
    QTemporaryDir folder;
    QString sig10001;
    QString sig10002;
    {
        auto platform = chatPlatformOn(folder.path());
        ChatHub &chat = *platform->context().chat;
        sig10001 = chat.issueUserSig(10001, 3600);
        sig10002 = chat.issueUserSig(10002, 3600);
        ASSERT_TRUE(chat.createGroup(chatIds::imGroupId(310), QStringLiteral("Public"), QStringLiteral("新群"), {}, 10001,
            {10002, 10004}));
        // The owner is not in the list passed to createGroup, yet counts as a member: 10001 plus
        // 10002 and 10004 gives three.
        EXPECT_EQ(chat.groupMemberIds(chatIds::imGroupId(310)), (QList<qint64>{10001, 10002, 10004}));
        ChatTestSocket socket(platform->origin());
        ASSERT_EQ(json::integer(chatLogin(socket, QStringLiteral("u10001"), sig10001), "code"), 0);
        const Json sent = socket.call(QStringLiteral("sendMessage"), Json{{"receiver", "u10002"},
            {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "重启前的消息"}}})}}}});
        ASSERT_EQ(json::integer(sent, "code"), 0);
        ASSERT_EQ(json::integer(socket.call(QStringLiteral("pinConversation"),
                      Json{{"conversation_id", "group_@TGS#310"}, {"is_pinned", true}}), "code"),
            0);
    }
    auto platform = chatPlatformOn(folder.path());
    ChatTestSocket socket(platform->origin());
    ASSERT_EQ(json::integer(chatLogin(socket, QStringLiteral("u10002"), sig10002), "code"), 0);
    // With a count of 1 the newest message must come back, which is the one sent before the
    // restart.
    const Json history = socket.call(QStringLiteral("getHistoryMessageList"), Json{{"count", 1}, {"user_id", "u10001"}});
    ASSERT_EQ(history["data"].size(), 1u);
    EXPECT_EQ(chatMessageText(history["data"][0]), QStringLiteral("重启前的消息"));
    // The sample world's unread message of 10001 plus the new one; the new group's invitation notice is unread too.
    EXPECT_EQ(socket.call(QStringLiteral("getTotalUnreadMessageCount"))["data"], 2 + 1);
    const Json group = socket.call(QStringLiteral("getHistoryMessageList"), Json{{"count", 5}, {"group_id", "@TGS#310"}});
    ASSERT_EQ(group["data"].size(), 1u);
    EXPECT_EQ(group["data"][0]["message_elem_array"][0]["tips_type"], 2);

    ChatTestSocket owner(platform->origin());
    ASSERT_EQ(json::integer(chatLogin(owner, QStringLiteral("u10001"), sig10001), "code"), 0);
    const Json page = owner.call(QStringLiteral("getConversationList"))["data"]["conversation_list"];
    ASSERT_FALSE(page.empty());
    // The private message was sent after the group was created, so the group's first place rests
    // on the pin.
    EXPECT_EQ(page[0]["conversation_id"], "group_@TGS#310");
    EXPECT_EQ(page[0]["is_pinned"], true);
    // The messages sent before go on from the sequence they reached.
    const Json next = owner.call(QStringLiteral("sendMessage"), Json{{"receiver", "u10002"},
        {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "重启后"}}})}}}});
    // Same sender and same conversation with nothing sent between, so the number must be exactly
    // one higher.
    EXPECT_EQ(next["data"]["message_seq"], json::integer(history["data"][0], "message_seq").value_or(0) + 1);
}

} // namespace
