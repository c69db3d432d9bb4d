#include "chat/chat_hub.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "store/database.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <limits>

using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::PlatformHarness;
using servertest::waitUntil;

namespace {

QString chatLimitsFrame(const char *op, qint64 seq, const Json &data)
{
    return QString::fromStdString(Json{{"op", op}, {"seq", seq}, {"data", data}}.dump());
}

Json chatLimitsText(const char *text)
{
    return Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", text}}})}};
}

// A frame nested thousands deep used to take the whole server down before anyone logged in.
TEST(ChatLimitsTest, ADeeplyNestedFrameIsRefusedAndTheServiceLives)
{
    PlatformHarness harness;
    ChatTestSocket socket(harness.origin());
    const QString deep = QStringLiteral(R"({"op":"login","seq":1,"data":{"user_id":)") + QString(20000, QLatin1Char('['))
        + QString(20000, QLatin1Char(']')) + QStringLiteral("}}");
    const Json answer = socket.sendRaw(deep);
    EXPECT_EQ(chatCodeOf(answer), 6017);
    EXPECT_TRUE(socket.isOpen());
    EXPECT_EQ(chatCodeOf(socket.login(harness.platform(), 10001)), 0);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
}

// Frames are served a few per socket per turn of the event loop: a client that pipelines hundreds of them does not
// hold up an HTTP request that came after them, and every one of its frames is still served, in order.
TEST(ChatLimitsTest, ASocketSendingManyFramesAtOnceDoesNotHoldUpOthers)
{
    PlatformHarness harness;
    ChatTestSocket flooder(harness.origin());
    ASSERT_EQ(chatCodeOf(flooder.login(harness.platform(), 10001)), 0);
    Database &db = harness.platform().context().db;
    const auto sent = [&db, base = db.scalar(0, "SELECT COUNT(*) FROM im_messages WHERE sender = 'u10001'")] {
        return db.scalar(0, "SELECT COUNT(*) FROM im_messages WHERE sender = 'u10001'") - base;
    };
    constexpr int kFrames = 600;
    for (int i = 0; i < kFrames; ++i)
        flooder.socket().sendTextMessage(
            chatLimitsFrame("sendMessage", 1000 + i, Json{{"receiver", "u10002"}, {"message", chatLimitsText("刷屏")}}));
    // The frames are all on their way before the server reads any (it runs on this thread), and the request below
    // connects only after they are.
    flooder.socket().flush();
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
    EXPECT_LT(sent(), kFrames);
    EXPECT_TRUE(waitUntil([&] { return sent() == kFrames; }, 60000));
    // Answered after every frame before it.
    EXPECT_EQ(chatCodeOf(flooder.call(QStringLiteral("getTotalUnreadMessageCount"))), 0);
    EXPECT_EQ(sent(), kFrames);
}

// Large frames are read as JSON off the event loop and served a few bytes' worth per turn: sixteen frames of 180 KB
// each (all sixteen used to be read in one turn, a fraction of a second each) do not hold up an
// HTTP request that came after them, and every one of them is still served, in order.
TEST(ChatLimitsTest, LargeFramesDoNotHoldUpOthers)
{
    PlatformHarness harness;
    ChatTestSocket flooder(harness.origin());
    ASSERT_EQ(chatCodeOf(flooder.login(harness.platform(), 10001)), 0);
    Database &db = harness.platform().context().db;
    const auto sent = [&db, base = db.scalar(0, "SELECT COUNT(*) FROM im_messages WHERE sender = 'u10001'")] {
        return db.scalar(0, "SELECT COUNT(*) FROM im_messages WHERE sender = 'u10001'") - base;
    };
    // A text to a friend, padded with a field the service does not read: 60,000 empty objects.
    QString padding = QStringLiteral("[{}");
    for (int i = 1; i < 60000; ++i)
        padding += QStringLiteral(",{}");
    padding += QLatin1Char(']');
    const QString message = QString::fromStdString(chatLimitsText("大帧").dump());
    constexpr int kFrames = 16;
    for (int i = 0; i < kFrames; ++i)
        flooder.socket().sendTextMessage(
            QStringLiteral(R"({"op":"sendMessage","seq":%1,"data":{"receiver":"u10002","message":%2,"padding":%3}})")
                .arg(1000 + i)
                .arg(message, padding));
    flooder.socket().flush();
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
    EXPECT_LT(sent(), kFrames);
    EXPECT_TRUE(waitUntil([&] { return sent() == kFrames; }, 120000));
    EXPECT_EQ(chatCodeOf(flooder.call(QStringLiteral("getTotalUnreadMessageCount"))), 0);
}

TEST(ChatLimitsTest, ListsAndNumbersPastTheirBoundsAreRefused)
{
    PlatformHarness harness;
    ChatTestSocket socket(harness.origin());
    ASSERT_EQ(chatCodeOf(socket.login(harness.platform(), 10001)), 0);
    const auto seqs = [](int count) {
        Json list = Json::array();
        for (int i = 1; i <= count; ++i)
            list.push_back(i);
        return list;
    };
    const Json history = socket.call(QStringLiteral("getHistoryMessageList"),
        Json{{"count", 100}, {"group_id", "@TGS#302"}, {"message_seq_list", seqs(1000)}});
    ASSERT_EQ(chatCodeOf(history), 0);
    EXPECT_FALSE(history["data"].empty());
    const Json userIds = Json::array({"u10002"});

    const Json sent = socket.call(QStringLiteral("sendMessage"),
        Json{{"group_id", "@TGS#302"}, {"message", chatLimitsText("谁看了")}, {"need_read_receipt", true}});
    ASSERT_EQ(chatCodeOf(sent), 0);
    const Json msgId = sent["data"]["message_msg_id"];

    struct Case {
        const char *name;
        const char *op;
        Json data;
    };
    Json manyUsers = Json::array();
    for (int i = 0; i < 1001; ++i)
        manyUsers.push_back("u10002");
    const QList<Case> refused{
        {"seq list past 1000", "getHistoryMessageList", Json{{"count", 20}, {"group_id", "@TGS#302"}, {"message_seq_list", seqs(1001)}}},
        {"user ids past 1000", "getUsersInfo", Json{{"user_ids", manyUsers}}},
        {"anchor past 2^63", "getHistoryMessageList",
            Json{{"count", 20}, {"group_id", "@TGS#302"}, {"last_msg_seq", std::numeric_limits<quint64>::max()}}},
        {"seq list entry past 2^63", "getHistoryMessageList",
            Json{{"count", 20}, {"group_id", "@TGS#302"}, {"message_seq_list", Json::array({quint64(1) << 63})}}},
        {"option past the int range", "setC2cReceiveMessageOpt", Json{{"user_ids", userIds}, {"opt", qint64(1) << 32}}},
        {"cursor past 2^63", "getGroupMessageReadMemberList",
            Json{{"msg_id", msgId}, {"filter", 1}, {"next_seq", std::numeric_limits<quint64>::max()}}},
    };
    for (const Case &item : refused) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(chatCodeOf(socket.call(QString::fromLatin1(item.op), item.data)), 6017);
    }
    const Json unsignedSeq = socket.sendRaw(QStringLiteral(R"({"op":"getTotalUnreadMessageCount","seq":9223372036854775808})"));
    EXPECT_EQ(chatCodeOf(unsignedSeq), 6017);
    EXPECT_TRUE(unsignedSeq["seq"].is_null());

    // A cursor at the very end of the range is past every page: the last, empty one.
    const Json readers = socket.call(QStringLiteral("getGroupMessageReadMemberList"),
        Json{{"msg_id", msgId}, {"filter", 1}, {"next_seq", std::numeric_limits<qint64>::max()}});
    ASSERT_EQ(chatCodeOf(readers), 0);
    EXPECT_TRUE(readers["data"]["members"].empty());
    EXPECT_EQ(readers["data"]["is_finished"], true);
    EXPECT_EQ(readers["data"]["next_seq"], 0);
    const Json conversations
        = socket.call(QStringLiteral("getConversationList"), Json{{"next_seq", "9223372036854775807"}});
    ASSERT_EQ(chatCodeOf(conversations), 0);
    EXPECT_TRUE(conversations["data"]["conversation_list"].empty());
    EXPECT_EQ(conversations["data"]["is_finished"], true);
    EXPECT_EQ(conversations["data"]["next_seq"], "0");
}

} // namespace
