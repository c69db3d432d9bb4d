/*
 * Drives the chat service over real web sockets and checks the codes it answers with. The protocol
 * tests send malformed frames, refused operations, an oversized frame and a connection to another
 * path, and check that the service goes on answering good requests. The login tests follow a
 * signature from the session route to login and expiry, and watch how logins, kicks and closed
 * sockets change a user's status. Each test builds its own harness, so no state passes from one to
 * the next, but within a test the order of steps matters.
 */
#include "chat/chat_hub.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"
#include "support/platform_harness.h"

#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::PlatformHarness;

namespace {

// Frames the service cannot read are answered with an error frame; the socket stays open and the next good
// request is answered as usual.
TEST(ChatProtocolTest, BadFramesAreAnsweredWithAnErrorFrameAndChangeNothing)
{
    PlatformHarness harness;
    ChatTestSocket socket(harness.origin());
    struct Case {
        const char *name;
        QString text;
        qint64 code;
        // The seq the answer must carry. Null stands for a request whose number could not be read,
        // so there is nothing to echo.
        Json seq;
    };
    // The seq is echoed as soon as the frame is an object with a usable number, even if op or data
    // is wrong: the frame with seq 8 and a numeric op gets 8 back. Zero and text are not usable
    // numbers. The lone surrogate makes the whole text unreadable, so its 13 is not echoed. The
    // one well-formed request here gets 6014, because nobody has logged in yet.
    const QList<Case> cases{
        {"not json", QStringLiteral("{nope"), 6017, nullptr},
        {"empty", QString(), 6017, nullptr},
        {"array", QStringLiteral("[1,2]"), 6017, nullptr},
        {"no seq", QStringLiteral(R"({"op":"getTotalUnreadMessageCount"})"), 6017, nullptr},
        {"seq as text", QStringLiteral(R"({"op":"login","seq":"1"})"), 6017, nullptr},
        {"seq zero", QStringLiteral(R"({"op":"login","seq":0})"), 6017, nullptr},
        {"no op", QStringLiteral(R"({"seq":7})"), 6017, 7},
        {"op not text", QStringLiteral(R"({"op":5,"seq":8})"), 6017, 8},
        {"data not object", QStringLiteral(R"({"op":"login","seq":9,"data":[1]})"), 6017, 9},
        {"login without fields", QStringLiteral(R"({"op":"login","seq":10,"data":{}})"), 6017, 10},
        {"login with wrong types", QStringLiteral(R"({"op":"login","seq":11,"data":{"user_id":1,"user_sig":[],"sdk_app_id":"x"}})"), 6017, 11},
        {"before login", QStringLiteral(R"({"op":"getTotalUnreadMessageCount","seq":12})"), 6014, 12},
        {"lone surrogate", QStringLiteral(R"({"op":"\udc00","seq":13})"), 6017, nullptr},
    };
    // One socket serves the whole table, so each case also shows that the bad frames before it did
    // no lasting harm.
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Json answer = socket.sendRaw(item.text);
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(chatCodeOf(answer), item.code);
        // A missing seq reads as null here, the same as a seq sent as null.
        EXPECT_EQ(answer.value("seq", Json()), item.seq);
        EXPECT_TRUE(socket.isOpen());
    }
    // The length is given because the first byte is zero, at which a plain C string would end.
    const Json binary = socket.sendBinary(QByteArray("\x00\x01", 2));
    EXPECT_EQ(chatCodeOf(binary), 6017);

    // The operations below need a login; without it they could be refused with 6014 before their
    // own fault is looked at.
    ASSERT_EQ(chatCodeOf(socket.login(harness.platform(), 10001)), 0);
    struct OperationCase {
        const char *name;
        const char *op;
        Json data;
        qint64 code;
    };
    // Malformed requests get 6017, while well-formed ones that name something unusable get a code
    // of their own. A target must be either a user or a group, so naming both is malformed for
    // sending and for history alike. The account u010002 would give 10002 if its digits were read
    // as a number, but it must be refused just like the unknown u99999.
    const QList<OperationCase> operations{
        {"unknown op", "teleport", Json::object(), 6017},
        {"send without message", "sendMessage", Json{{"receiver", "u10002"}}, 6017},
        {"send to both", "sendMessage",
            Json{{"receiver", "u10002"}, {"group_id", "@TGS#302"}, {"message", Json{{"message_elem_array", Json::array()}}}}, 6017},
        {"send an unknown element", "sendMessage",
            Json{{"receiver", "u10002"}, {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 7}}})}}}}, 6017},
        {"send to nobody's account", "sendMessage",
            Json{{"receiver", "u99999"},
                {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "hi"}}})}}}},
            20003},
        {"send to a second spelling of a user", "sendMessage",
            Json{{"receiver", "u010002"},
                {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "hi"}}})}}}},
            20003},
        {"image without upload", "sendMessage",
            Json{{"receiver", "u10002"}, {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 3}}})}}}}, 6021},
        {"history count as text", "getHistoryMessageList", Json{{"count", "20"}, {"user_id", "u10002"}}, 6017},
        {"history of both", "getHistoryMessageList", Json{{"count", 20}, {"user_id", "u10002"}, {"group_id", "@TGS#302"}}, 6017},
        {"history of a foreign group", "getHistoryMessageList", Json{{"count", 20}, {"group_id", "@TGS#399"}}, 10007},
        {"history seqs as texts", "getHistoryMessageList",
            Json{{"count", 20}, {"group_id", "@TGS#302"}, {"message_seq_list", Json::array({"1"})}}, 6017},
        {"receipts not a list", "sendMessageReadReceipts", Json{{"msg_ids", "m1"}}, 6017},
        {"pin an unknown conversation", "pinConversation", Json{{"conversation_id", "c2c_u10012"}, {"is_pinned", true}}, 6020},
        {"pin flag as text", "pinConversation", Json{{"conversation_id", "c2c_u10002"}, {"is_pinned", "yes"}}, 6017},
        {"bad conversation page", "getConversationList", Json{{"next_seq", "x"}}, 6017},
        {"unknown receive option", "setC2cReceiveMessageOpt", Json{{"user_ids", Json::array({"u10002"})}, {"opt", 9}}, 6017},
        {"group without name", "createGroup", Json{{"group_type", "Public"}}, 6017},
        {"group id in use", "createGroup", Json{{"group_id", "@TGS#301"}, {"group_type", "Public"}, {"group_name", "x"}}, 10021},
        {"upload of another kind", "beginUpload", Json{{"kind", "video"}}, 6017},
        {"recall of nothing", "revokeMessage", Json{{"msg_id", "none"}}, 6019},
    };
    for (const OperationCase &item : operations) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(chatCodeOf(socket.call(QString::fromLatin1(item.op), item.data)), item.code);
    }
    const Json total = socket.call(QStringLiteral("getTotalUnreadMessageCount"));
    EXPECT_EQ(chatCodeOf(total), 0);
    EXPECT_EQ(total.value("data", Json()), 4); // the sample world's badges, untouched by the refusals
}

// A frame past the service's bound closes that socket only.
TEST(ChatProtocolTest, AnOversizedFrameClosesItsSocketOnly)
{
    PlatformHarness harness;
    ChatTestSocket greedy(harness.origin());
    ChatTestSocket other(harness.origin());
    ASSERT_EQ(chatCodeOf(other.login(harness.platform(), 10002)), 0);
    // Sent on the raw socket because sendRaw would wait for an answer, and here the expected
    // reaction is a close. The text is 2 * 1024 * 1024 = 2097152 characters, one byte each in
    // UTF-8.
    greedy.socket().sendTextMessage(QString(2 * 1024 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(servertest::waitUntil([&] { return !greedy.isOpen(); }));
    // This socket logged in before the oversized frame was sent, so a good answer shows that its
    // connection and its login both lasted.
    EXPECT_EQ(chatCodeOf(other.call(QStringLiteral("getTotalUnreadMessageCount"))), 0);
}

// A plain QWebSocket is used for the wrong path, since the ChatTestSocket constructor throws when
// its socket does not open. The signal is connected before open, so an early close is not missed.
// A normal login at the end shows the chat path still serves.
TEST(ChatProtocolTest, SocketsOnOtherPathsAreClosed)
{
    PlatformHarness harness;
    QWebSocket stray;
    bool closed = false;
    QObject::connect(&stray, &QWebSocket::disconnected, [&closed] { closed = true; });
    QUrl url(harness.origin() + QStringLiteral("/im/elsewhere"));
    url.setScheme(QStringLiteral("ws"));
    stray.open(url);
    EXPECT_TRUE(servertest::waitUntil([&] { return closed; }));
    ChatTestSocket socket(harness.origin());
    EXPECT_EQ(chatCodeOf(socket.login(harness.platform(), 10001)), 0);
}

// Fetches a ticket over HTTP, then tries it on a socket with one thing wrong at a time before the
// correct login, so each code can be traced to a single cause. The last part moves the clock to
// test expiry.
TEST(ChatLoginTest, TheSessionRouteIssuesATicketThatLogsIn)
{
    PlatformHarness harness;
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/im/session")).status, 401);
    const auto answer = harness.call("POST", QStringLiteral("/api/v1/im/session"), nullptr, harness.tokenFor(10002));
    ASSERT_EQ(answer.status, 200);
    const Json &ticket = answer.data();
    EXPECT_EQ(ticket.value("sdk_app_id", Json()), 1400000001);
    EXPECT_EQ(ticket.value("im_user_id", Json()), "u10002");
    EXPECT_EQ(ticket.value("account_status", Json()), "active");
    EXPECT_EQ(ticket.value("retry_after_seconds", Json()), 0);
    const auto expiresAt = times::parseIso(json::string(ticket, "expires_at").value_or(QString()));
    ASSERT_TRUE(expiresAt.has_value());
    // The ticket must have over six days left, 6 * 24 * 3600 * 1000 = 518400000 ms. Together with
    // the eight-day jump below, this brackets its lifetime.
    EXPECT_GT(*expiresAt, times::nowMs() + 6LL * 24 * 3600 * 1000);
    const QString sig = json::string(ticket, "user_sig").value_or(QString());
    ASSERT_FALSE(sig.isEmpty());

    ChatTestSocket socket(harness.origin());
    // The attempts share one socket, so the final success also shows that refused logins do not
    // block a later good one.
    const auto login = [&](const QString &user, const QString &userSig, qint64 appId) {
        return chatCodeOf(socket.call(QStringLiteral("login"),
            Json{{"user_id", json::utf8(user)}, {"user_sig", json::utf8(userSig)}, {"sdk_app_id", appId}}));
    };
    EXPECT_EQ(login(QStringLiteral("u10002"), sig, 1400000002), 70013);
    EXPECT_EQ(login(QStringLiteral("u99999"), sig, 1400000001), 70107);
    EXPECT_EQ(login(QStringLiteral("u10001"), sig, 1400000001), 70003); // another user's signature
    EXPECT_EQ(login(QStringLiteral("u10002"), sig + QLatin1Char('x'), 1400000001), 70003);
    EXPECT_EQ(login(QStringLiteral("u10002"), sig, 1400000001), 0);
    // Only the digest is kept.
    EXPECT_EQ(harness.platform().context().db.scalar(-1, "SELECT COUNT(*) FROM im_user_sigs WHERE digest = ?", sig), 0);

    // Moves the hub's clock eight days ahead, past the ticket's end. The signature that just
    // logged in must now fail with 70001, the code for an expired one, and not with the 70003 of a
    // wrong one.
    harness.platform().context().chat->setClock([] { return times::nowMs() + 8LL * 24 * 3600 * 1000; });
    ChatTestSocket late(harness.origin());
    EXPECT_EQ(chatCodeOf(late.call(QStringLiteral("login"),
                  Json{{"user_id", "u10002"}, {"user_sig", json::utf8(sig)}, {"sdk_app_id", 1400000001}})),
        70001);
}

// A second login of the same user elsewhere kicks the first socket out; it stays open, logged out.
TEST(ChatLoginTest, ASecondLoginKicksTheFirstOut)
{
    PlatformHarness harness;
    ChatTestSocket first(harness.origin());
    ChatTestSocket second(harness.origin());
    ChatTestSocket watcher(harness.origin());
    ASSERT_EQ(chatCodeOf(watcher.login(harness.platform(), 10002)), 0);
    // The watcher subscribes before 10001 logs in; otherwise the first online notice could be
    // missed.
    ASSERT_EQ(chatCodeOf(watcher.call(QStringLiteral("subscribeUserStatus"), Json{{"user_ids", Json::array({"u10001"})}})), 0);

    ASSERT_EQ(chatCodeOf(first.login(harness.platform(), 10001)), 0);
    const Json online = watcher.waitPush(QStringLiteral("userStatusChanged"));
    EXPECT_EQ(online["statuses"][0]["status_type"], 1);

    ASSERT_EQ(chatCodeOf(second.login(harness.platform(), 10001)), 0);
    // waitPush gives null when nothing arrives in time, so a value that is not null means the push
    // came.
    EXPECT_FALSE(first.waitPush(QStringLiteral("kickedOffline")).is_null());
    EXPECT_TRUE(first.isOpen());
    // The kicked socket gets the same code as one that never logged in.
    EXPECT_EQ(chatCodeOf(first.call(QStringLiteral("getTotalUnreadMessageCount"))), 6014);
    EXPECT_EQ(chatCodeOf(second.call(QStringLiteral("getTotalUnreadMessageCount"))), 0);
    // Still online throughout: the watcher heard no change for the kick.
    EXPECT_EQ(watcher.pushCount(QStringLiteral("userStatusChanged")), 1);

    // Pushes go to the socket logged in now.
    ChatTestSocket sender(harness.origin());
    ASSERT_EQ(chatCodeOf(sender.login(harness.platform(), 10003)), 0);
    sender.call(QStringLiteral("sendMessage"), Json{{"receiver", "u10001"},
        {"message", Json{{"message_elem_array", Json::array({Json{{"elem_type", 1}, {"text_elem_content", "在吗"}}})}}}});
    EXPECT_FALSE(second.waitPush(QStringLiteral("newMessage")).is_null());
    // Checked after the second socket has its push, because pushCount looks at what has arrived
    // and does not wait.
    EXPECT_EQ(first.pushCount(QStringLiteral("newMessage")), 0);

    second.socket().close();
    // Pushes stay in the socket's list after being read, so without this condition the earlier
    // online notice with status 1 would be found again.
    const Json offline = watcher.waitPush(QStringLiteral("userStatusChanged"), [](const Json &data) {
        return data["statuses"][0]["status_type"] == 3;
    });
    EXPECT_FALSE(offline.is_null());
    sender.socket().close();
    // The statuses come back in the order asked: 10001 has just gone offline (3), u99999 is no
    // account (0), and 10003 still counts as online (1) although its socket was closed.
    const Json status
        = watcher.call(QStringLiteral("getUserStatus"), Json{{"user_ids", Json::array({"u10001", "u99999", "u10003"})}});
    EXPECT_EQ(status["data"][0]["status_type"], 3);
    EXPECT_EQ(status["data"][1]["status_type"], 0);
    // The answering account is present with no socket of its own.
    EXPECT_EQ(status["data"][2]["status_type"], 1);
}

// The signature lasts one second, so the login succeeds and then lapses in real time while the
// test waits. The service must announce this by itself, and afterwards the socket is treated as
// logged out.
TEST(ChatLoginTest, AnExpiringSignatureEndsItsLogin)
{
    PlatformHarness harness;
    ChatHub &chat = *harness.platform().context().chat;
    ChatTestSocket socket(harness.origin());
    // Built by hand because ChatTestSocket::login issues a signature valid for an hour.
    const Json answer = socket.call(QStringLiteral("login"),
        Json{{"user_id", "u10001"}, {"user_sig", json::utf8(chat.issueUserSig(10001, 1))}, {"sdk_app_id", chat.sdkAppId()}});
    ASSERT_EQ(chatCodeOf(answer), 0);
    EXPECT_FALSE(socket.waitPush(QStringLiteral("userSigExpired")).is_null());
    EXPECT_EQ(chatCodeOf(socket.call(QStringLiteral("getTotalUnreadMessageCount"))), 6014);
}

} // namespace
