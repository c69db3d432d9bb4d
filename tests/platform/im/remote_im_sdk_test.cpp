/*
 * Drives the remote chat SDK against a scripted WebSocket server on loopback and checks both
 * sides: the frames the SDK sends and what it returns or reports. The server records each frame
 * before it answers, so a test can inspect requests afterwards or hold them back and answer when
 * it likes. Answers carry the op and seq of their request, pushes carry no seq. All of it runs on
 * one thread, so nothing moves until runTask() or runUntil() turns the event loop. Tests log in
 * first, since the server has no socket to write to before a client has connected.
 */
#include "platform/im/im_sdk_codes.h"
#include "platform/im/remote_im_sdk.h"
#include "platform/im/remote_im_test_support.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::runTask;
using testsupport::runUntil;

namespace {

// A chat service in the test: a loopback WebSocket server that records every frame the SDK sends and answers
// by a script (by default every request with code 0 and no data), and sends the frames the test writes.
class ScriptedChatServer final {
public:
    using Script = std::function<void(const Json &request)>;

    // Port 0 lets the system pick a free port, which url() then reads back, so test runs side by
    // side do not collide. The handlers installed here serve each client that connects later.
    ScriptedChatServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            // One signal may stand for several waiting clients, so the queue is emptied until it
            // returns null. m_socket ends up as the newest one, which is where all sending goes
            // from then on.
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                ++connections;
                // The socket is also the context object, so the connection ends with it.
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString &text) {
                    // With exceptions off, text that does not parse gives a discarded value
                    // instead of throwing inside a Qt slot.
                    const Json frame = Json::parse(text.toStdString(), nullptr, false);
                    // Recorded before the script runs, so last() called from within a script
                    // already finds the current request.
                    received.append(frame);
                    if (script)
                        script(frame);
                    else
                        answer(frame, 0, nullptr);
                });
            }
        });
    }

    [[nodiscard]] QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/im/socket").arg(m_server.serverPort())); }

    // Needs a connected client: m_socket is null until the first connection and again once the
    // socket object is gone.
    void sendRaw(const QString &text) { m_socket->sendTextMessage(text); }
    void send(const Json &frame) { sendRaw(QString::fromStdString(frame.dump())); }
    void answer(const Json &request, int code, const Json &data)
    {
        // Echoes op and seq, because the SDK finds the waiting call by seq. A request without them
        // is answered with "" and 0.
        send(Json{{"op", request.value("op", "")}, {"seq", request.value("seq", 0)}, {"code", code}, {"desc", ""}, {"data", data}});
    }
    // Leaves out seq, which is what sets a push apart from an answer.
    void push(const char *op, const Json &data) { send(Json{{"op", op}, {"data", data}}); }
    void drop() { m_socket->close(); }

    // The last request of this op the SDK sent (null when none).
    [[nodiscard]] Json last(const char *op) const
    {
        // Searches from the newest frame back, so after two logins it returns the second. Callers
        // that wait for a request test is_object(), as the null result is not one.
        for (auto it = received.crbegin(); it != received.crend(); ++it)
            if (it->value("op", "") == op)
                return *it;
        return nullptr;
    }

    // Read afresh for each frame, so a test can swap it between calls; assigning {} brings the
    // default answer back.
    Script script;
    QList<Json> received;
    int connections = 0;

private:
    QWebSocketServer m_server{QStringLiteral("scripted chat"), QWebSocketServer::NonSecureMode};
    // A QPointer turns null by itself when the socket is deleted, so no stale pointer is left
    // after drop().
    QPointer<QWebSocket> m_socket;
};

// Builds the JSON of a one-to-one text through the SDK's own toJson(), so its keys match what the
// codec reads. The peer is set to the sender, as the receiving side sees it, and seq is 7 for all
// of them, so tests should tell messages apart by msgId.
Json remoteImTextMessage(const char *msgId, const char *sender, const char *text)
{
    ImSdkMessage message;
    message.msgId = QString::fromLatin1(msgId);
    message.sender = QString::fromLatin1(sender);
    message.userId = message.sender;
    message.elemType = static_cast<int>(ImSdkElemType::Text);
    message.textElem = ImSdkTextElem{QString::fromUtf8(text)};
    message.seq = 7;
    return message.toJson();
}

class RemoteImSdkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server member is already listening at this point, since its constructor ran before
        // SetUp(), so url() holds the real port.
        sdk = std::make_unique<RemoteImSdk>(server.url());
        remoteImAttach(*sdk, recorder);
    }

    void logIn()
    {
        ASSERT_EQ(runTask(sdk->login(QStringLiteral("u10001"), QStringLiteral("sig-1"))).code, 0);
    }

    // The SDK is declared last and therefore destroyed first, while the server and the recorder it
    // talks to still exist.
    ScriptedChatServer server;
    RemoteImRecorder recorder; // outlives the SDK that points at it
    std::unique_ptr<RemoteImSdk> sdk;
};

TEST_F(RemoteImSdkTest, LoginSendsTheTicketAndReportsTheConnection)
{
    // Before login the call is refused by the SDK with a code of its own; the server has no
    // connection yet.
    EXPECT_EQ(runTask(sdk->getTotalUnreadMessageCount()).code, ImSdkCode::kNotLoggedIn);
    // Refuses the login. The service's code has to reach the caller unchanged and leave the SDK
    // logged out.
    server.script = [this](const Json &request) { server.answer(request, 70003, nullptr); };
    EXPECT_EQ(runTask(sdk->login(QStringLiteral("u10001"), QStringLiteral("sig-0"))).code, 70003);
    EXPECT_EQ(runTask(sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));

    // An empty script means code 0 for whatever comes next, so the same SDK can now log in after
    // its refusal.
    server.script = {};
    logIn();
    const Json login = server.last("login");
    // The app id is not an argument of login(); it was fixed earlier, when the SDK was attached.
    EXPECT_EQ(login["data"], (Json{{"user_id", "u10001"}, {"user_sig", "sig-1"}, {"sdk_app_id", 1400000001}}));
    // Two logins give two "connecting", but "connected" comes only from the one that was accepted,
    // not from the socket being open.
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("connecting"), QStringLiteral("connecting"), QStringLiteral("connected")}));
    EXPECT_EQ(runTask(sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedIn));
    EXPECT_EQ(runTask(sdk->getLoginUser()).data, QStringLiteral("u10001"));
    EXPECT_EQ(server.connections, 1); // one socket for both logins

    // This SDK skips remoteImAttach(), so login has to stop at the missing initialisation although
    // the server is reachable.
    RemoteImSdk fresh(server.url());
    EXPECT_EQ(runTask(fresh.login(QStringLiteral("u10001"), QStringLiteral("s"))).code, ImSdkCode::kSdkNotInitialized);
}

// Each call is settled by the answer of its own seq, whatever the order; frames nobody asked for are ignored.
TEST_F(RemoteImSdkTest, AnswersAreMatchedToTheirCallsBySeq)
{
    logIn();
    QList<Json> held;
    // Keeps requests instead of answering, so that two calls are open at the same time and the
    // test chooses the order of the answers.
    server.script = [&held](const Json &request) { held.append(request); };
    // A QCoro task starts running when it is created, so both requests are under way before either
    // result is awaited. The tasks are kept in variables to collect their results later.
    auto total = sdk->getTotalUnreadMessageCount();
    auto page = sdk->getConversationList(QStringLiteral("0"));
    runUntil([&] { return held.size() == 2; });
    EXPECT_EQ(held[1]["data"], (Json{{"next_seq", "0"}}));
    // Four frames that belong to no call: broken JSON, JSON that is not an object, an error with a
    // null seq, and an answer to seq 999, which was never sent. None may settle or fail the two
    // open calls.
    server.sendRaw(QStringLiteral("{not json"));
    server.sendRaw(QStringLiteral("[1]"));
    server.send(Json{{"op", "error"}, {"seq", nullptr}, {"code", 6017}, {"desc", "frame is not a JSON object"}});
    server.send(Json{{"op", "x"}, {"seq", 999}, {"code", 0}, {"data", 5}});
    const Json last = remoteImTextMessage("m-9", "u10002", "最后一条");
    // The second request is answered first. If answers were handed out in order of sending, the
    // unread total would get the conversation page and the page would get 4.
    server.answer(held[1], 0,
        Json{{"conversation_list", Json::array({Json{{"conversation_id", "c2c_u10002"}, {"conversation_type", 1},
                                      {"user_id", "u10002"}, {"group_id", ""}, {"show_name", "陈一舟"}, {"unread_count", 3},
                                      {"is_pinned", true}, {"order_key", 42}, {"last_message", last},
                                      {"group_at_info_list", Json::array({Json{{"seq", 5}, {"at_type", 1}}})}}})},
            {"next_seq", "0"}, {"is_finished", true}});
    server.answer(held[0], 0, 4);

    const auto conversations = runTask(std::move(page));
    ASSERT_EQ(conversations.code, 0);
    ASSERT_EQ(conversations.data.conversationList.size(), 1);
    const ImSdkConversation &conversation = conversations.data.conversationList.first();
    EXPECT_EQ(conversation.showName, QStringLiteral("陈一舟"));
    EXPECT_EQ(conversation.unreadCount, 3);
    EXPECT_TRUE(conversation.isPinned);
    // ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(conversation.lastMessage.has_value());
    EXPECT_EQ(conversation.lastMessage->textElem->text, QStringLiteral("最后一条"));
    ASSERT_EQ(conversation.groupAtInfoList.size(), 1);
    EXPECT_EQ(conversation.groupAtInfoList.first().atType, 1);
    EXPECT_EQ(runTask(std::move(total)).data, 4);
}

// Sends one push of each kind and checks how it is decoded, then shows that being kicked offline
// ends the session on the client's side too.
TEST_F(RemoteImSdkTest, PushesReachTheListeners)
{
    logIn();
    server.push("newMessage", Json{{"message", remoteImTextMessage("m-1", "u10002", "你好")}});
    server.push("conversationChanged", Json{{"conversations", Json::array({Json{{"conversation_id", "c2c_u10002"}, {"unread_count", 1}}})}});
    server.push("totalUnreadChanged", Json{{"total", 5}});
    server.push("messageRevoked", Json{{"msg_id", "m-1"}});
    server.push("c2cReadReceipt", Json{{"receipts", Json::array({Json{{"user_id", "u10002"}, {"timestamp", 1700000000}}})}});
    server.push("groupReadReceipts",
        Json{{"receipts", Json::array({Json{{"group_id", "@TGS#302"}, {"msg_id", "m-2"}, {"read_count", 1}, {"unread_count", 2}}})}});
    server.push("userStatusChanged", Json{{"statuses", Json::array({Json{{"user_id", "u10002"}, {"status_type", 1}}})}});
    // The last push that leaves a trace before the wait. Frames on one socket keep their order, so
    // when this one has been heard, the pushes before it have been handled and can be checked
    // without waits of their own.
    server.push("memberKicked", Json{{"group_id", "@TGS#302"}, {"op_user", Json{{"member_user_id", "u10002"}}},
                                    {"members", Json::array({Json{{"member_user_id", "u10001"}}})}});
    // An unknown name must not upset the stream: the kickedOffline push sent later still has to be
    // heard.
    server.push("noSuchPush", Json::object());
    // The text lists group, operator and kicked member, so it also shows that op_user and members
    // are not mixed up.
    runUntil([&] { return recorder.heard(QStringLiteral("kicked:@TGS#302:u10002:u10001")); });
    ASSERT_EQ(recorder.received.size(), 1);
    EXPECT_EQ(recorder.received.first().textElem->text, QStringLiteral("你好"));
    ASSERT_EQ(recorder.conversations.size(), 1);
    EXPECT_EQ(recorder.conversations.first().unreadCount, 1);
    EXPECT_TRUE(recorder.heard(QStringLiteral("total:5")));
    EXPECT_TRUE(recorder.heard(QStringLiteral("revoked:m-1")));
    ASSERT_EQ(recorder.c2cReceipts.size(), 1);
    EXPECT_EQ(recorder.c2cReceipts.first().timestamp, 1700000000);
    ASSERT_EQ(recorder.groupReceipts.size(), 1);
    EXPECT_EQ(recorder.groupReceipts.first().unreadCount, 2);
    ASSERT_EQ(recorder.statuses.size(), 1);
    EXPECT_EQ(recorder.statuses.first().statusType, 1);

    // Kicked out: the listener hears it, and later calls do not reach the service.
    const qsizetype sent = server.received.size();
    // The number of frames seen so far was noted just before this. If it is still the same after
    // the refused call, the SDK turned that call down without asking the service.
    server.push("kickedOffline", Json::object());
    runUntil([&] { return recorder.heard(QStringLiteral("kicked")); });
    EXPECT_EQ(runTask(sdk->getTotalUnreadMessageCount()).code, ImSdkCode::kNotLoggedIn);
    EXPECT_EQ(server.received.size(), sent);
    // Arrives while the user is kicked out. It must not be reported, neither now nor after the
    // next login, so the list still holds only m-1.
    server.push("newMessage", Json{{"message", remoteImTextMessage("m-3", "u10002", "还在吗")}});
    logIn();
    EXPECT_EQ(recorder.received.size(), 1);
}

// A lost socket fails what waits with the network code, tells the connection listener once, and fails later
// calls until a login opens a socket again.
TEST_F(RemoteImSdkTest, ALostSocketFailsCallsWithTheNetworkCode)
{
    logIn();
    // Says nothing, which leaves the next request open for as long as the test needs.
    server.script = [](const Json &) {};
    auto waiting = sdk->getTotalUnreadMessageCount();
    // Waits until the request has reached the server, so that the drop hits a call already waiting
    // for its answer and not one still to be sent.
    runUntil([&] { return server.last("getTotalUnreadMessageCount").is_object(); });
    server.drop();
    EXPECT_EQ(runTask(std::move(waiting)).code, ImSdkCode::kNetworkUnavailable);
    runUntil([&] { return recorder.heard(QStringLiteral("failed:6200")); });
    // A call made after the loss fails at once with the same code; it neither reconnects nor
    // waits.
    EXPECT_EQ(runTask(sdk->pinConversation(QStringLiteral("c2c_u10002"), true)).code, ImSdkCode::kNetworkUnavailable);
    EXPECT_EQ(runTask(sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedOut));
    // Counted after the further failed call as well, so that call must not have reported the loss
    // a second time.
    EXPECT_EQ(recorder.events.count(QStringLiteral("failed:6200")), 1);

    server.script = {};
    logIn();
    // Login opened a new socket, the second in this test; pinning then works again with the
    // arguments that failed before.
    EXPECT_EQ(server.connections, 2);
    EXPECT_EQ(runTask(sdk->pinConversation(QStringLiteral("c2c_u10002"), true)).code, 0);

    // A service that cannot be reached fails the login with the same code.
    RemoteImSdk nowhere(QUrl(QStringLiteral("ws://127.0.0.1:1/im/socket")));
    RemoteImRecorder quiet;
    remoteImAttach(nowhere, quiet);
    // This SDK was attached first, so the code comes from the failed connection and not from a
    // missing initialisation.
    EXPECT_EQ(runTask(nowhere.login(QStringLiteral("u10001"), QStringLiteral("s"))).code, ImSdkCode::kNetworkUnavailable);
}

// Deleting locally is remembered by the SDK and sent along with later history reads, so the
// service can leave the message out while it fills the page.
TEST_F(RemoteImSdkTest, HistoryLeavesLocallyDeletedMessagesOutOfLocalPages)
{
    logIn();
    ImSdkMessage doomed;
    // The id alone is enough for the deletion. The SDK asks the service for that message, and the
    // default answer without data still lets the call succeed.
    doomed.msgId = QStringLiteral("m-5");
    ASSERT_EQ(runTask(sdk->deleteMessageFromLocalStorage(doomed)).code, 0);
    EXPECT_EQ(server.last("getMessage")["data"], (Json{{"msg_id", "m-5"}}));
    // Returns one proper message and one bare string; the page must hold just the message, so an
    // entry that is no object is skipped and does not fail the read.
    server.script = [this](const Json &request) {
        server.answer(request, 0, Json::array({remoteImTextMessage("m-6", "u10002", "新"), Json("not a message")}));
    };
    ImSdkHistoryQuery query;
    query.userId = QStringLiteral("u10002");
    query.count = 20;
    query.lastMsgId = QStringLiteral("m-7");
    const auto page = runTask(sdk->getHistoryMessageList(query));
    ASSERT_EQ(page.data.size(), 1);
    EXPECT_EQ(page.data.first().msgId, QStringLiteral("m-6"));
    const Json sent = server.last("getHistoryMessageList")["data"];
    // The deleted m-5 is passed as hidden, while m-7, where the page starts, goes in its own
    // field.
    EXPECT_EQ(sent["hidden_msg_ids"], Json::array({"m-5"}));
    EXPECT_EQ(sent["last_msg_id"], "m-7");
    // The query above leaves the kind of read unset, so 1 is what the SDK sends by default.
    EXPECT_EQ(sent["get_type"], 1);
}

// A picture goes up with the service's ticket over HTTP, reporting progress; the send carries the upload, and the
// sender's view keeps its local id and path. A download fetches the element's URL into the target file.
TEST_F(RemoteImSdkTest, MediaGoesUpWithATicketAndComesDownFromItsUrl)
{
    logIn();
    testsupport::FakeApiServer http;
    // Plain HTTP stands beside the socket: the ticket comes over the socket, the bytes of the file
    // go over HTTP.
    http.on(QStringLiteral("POST"), QStringLiteral("/im/uploads"),
        testsupport::FakeResponse::envelope(Json{{"uuid", "up-1"}, {"url", "u"}, {"size", 5}}));
    http.on(QStringLiteral("GET"), QStringLiteral("/media/uploads/a.txt"), testsupport::FakeResponse::raw(200, "hello"));
    const std::string uploadUrl = QString(http.baseUrl() + QStringLiteral("/im/uploads")).toStdString();
    const std::string fileUrl = QString(http.baseUrl() + QStringLiteral("/media/uploads/a.txt")).toStdString();
    // Plays the service for the whole transfer. beginUpload hands out the address and token, and
    // sendMessage and getMessage both return the same stored file message, whose URL points at the
    // HTTP server for the download later.
    server.script = [&](const Json &request) {
        const std::string op = request.value("op", "");
        if (op == "beginUpload")
            server.answer(request, 0, Json{{"upload_url", uploadUrl}, {"upload_token", "tok-1"}});
        else if (op == "sendMessage" || op == "getMessage") {
            ImSdkMessage message;
            message.msgId = QStringLiteral("m-10");
            message.userId = QStringLiteral("u10002");
            message.elemType = static_cast<int>(ImSdkElemType::File);
            // The record has no local path in it, so the path found in the sent result has to be
            // put back by the SDK.
            message.fileElem = ImSdkFileElem{{}, QStringLiteral("up-1"), QStringLiteral("a.txt"), QString::fromStdString(fileUrl), {}, 5};
            server.answer(request, 0, message.toJson());
        } else
            server.answer(request, 0, nullptr);
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing writes the buffered bytes out; otherwise the upload could read an empty file.
    file.close();

    const auto created = runTask(sdk->createFileMessage(path, QStringLiteral("a.txt")));
    ASSERT_EQ(created.code, 0);
    ImSdkSendParams params;
    params.message = created.data.message;
    params.receiver = QStringLiteral("u10002");
    QString announced;
    // The callback hands over a message id; it must be the service's "m-10", not the local one.
    const auto sent = runTask(sdk->sendMessage(params, [&announced](const QString &id) { announced = id; }));
    ASSERT_EQ(sent.code, 0);
    EXPECT_EQ(announced, QStringLiteral("m-10"));
    // The service's answer knows no local id, so this shows the SDK carried it over from the
    // draft, which lets a sender match the result to what it already displays.
    EXPECT_EQ(sent.data.localMsgId, created.data.message.localMsgId);
    EXPECT_EQ(sent.data.fileElem->path, path);
    ASSERT_FALSE(recorder.progress.isEmpty());
    EXPECT_EQ(recorder.progress.last(), 100);
    EXPECT_EQ(server.last("beginUpload")["data"], (Json{{"kind", "file"}, {"file_name", "a.txt"}}));
    EXPECT_EQ(server.last("sendMessage")["data"]["upload_uuid"], "up-1");
    const auto &upload = http.requests().first();
    // The token from the ticket travels in a header, and the body is the raw file, not a form.
    EXPECT_EQ(upload.header("X-Im-Upload-Token"), QByteArrayLiteral("tok-1"));
    EXPECT_EQ(upload.body, QByteArrayLiteral("hello"));

    const QString target = dir.filePath(QStringLiteral("down.txt"));
    QList<ImSdkDownloadProgress> steps;
    // Uses the sent record, whose URL leads to the HTTP server. It goes to a new file name, so the
    // content read back cannot be the original file.
    ASSERT_EQ(runTask(sdk->downloadMessage(sent.data, target,
                  [&steps](const ImSdkMessage &, const ImSdkDownloadProgress &step) { steps << step; }))
                  .code,
        0);
    QFile down(target);
    ASSERT_TRUE(down.open(QIODevice::ReadOnly));
    EXPECT_EQ(down.readAll(), QByteArrayLiteral("hello"));
    ASSERT_FALSE(steps.isEmpty());
    // The last step must say it is finished and name the target, which is how a caller learns
    // where the file is.
    EXPECT_TRUE(steps.last().isFinished);
    EXPECT_EQ(steps.last().path, target);

    // A ticket the service refuses fails the send before anything goes up.
    server.script = [this](const Json &request) { server.answer(request, 6017, nullptr); };
    // The same draft is sent again, now with every request refused. The upload count staying at 1,
    // from the first send, shows that no bytes left before the ticket was granted.
    EXPECT_EQ(runTask(sdk->sendMessage(params, {})).code, 6017);
    EXPECT_EQ(http.requestCount(QStringLiteral("POST"), QStringLiteral("/im/uploads")), 1);
}

} // namespace
