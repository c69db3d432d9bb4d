/*
 * Runs the real chat server as a child process and lets two users talk through it, each with a
 * remote SDK and a recorder. For each user an HTTP sign-in gives an access token, the token gives
 * a chat ticket, and the ticket logs the SDK in over a WebSocket on the same origin. After that
 * each step acts through one SDK and waits for the push on the other before it goes on, since
 * later steps use messages from earlier ones. Calls return when they are answered, but pushes to
 * the other user come in their own time.
 */
#include "platform/im/im_sdk_codes.h"
#include "platform/im/remote_im_sdk.h"
#include "platform/im/remote_im_test_support.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using testsupport::runTask;
using testsupport::runUntil;

namespace {

using namespace std::chrono_literals;

// The real local platform as its own process on a temporary folder, plain HTTP on a free port.
class RemoteImServerProcess final {
public:
    RemoteImServerProcess()
    {
        m_process.setProgram(QStringLiteral(MAROVANE_SERVER_EXECUTABLE));
        // Port 0 makes the server choose a free port, which is why its address has to be read from
        // what it prints. The data folder is new for each run, so runs do not see each other's
        // messages.
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_dir.path(),
            QStringLiteral("--reset"), QStringLiteral("--quiet")});
        // Errors go straight to the test's own output, which leaves standard output to be read for
        // the address.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // Multiline mode lets the anchors match at each line, so the address is found even with
        // other lines printed before it.
        static const QRegularExpression listening(QStringLiteral("^listening (\\S+)$"), QRegularExpression::MultilineOption);
        QByteArray printed;
        runUntil([&] {
            printed += m_process.readAllStandardOutput();
            // captured(1) is empty while nothing matches, so the wait goes on. It also ends when
            // the process stops, so a server that fails to start does not cost the full 60
            // seconds; the origin then stays empty, which the test checks.
            m_origin = listening.match(QString::fromUtf8(printed)).captured(1);
            return !m_origin.isEmpty() || m_process.state() == QProcess::NotRunning;
        }, 60s);
    }

    ~RemoteImServerProcess()
    {
        // Asks the server to stop and gives it ten seconds before it is killed, so a hanging
        // server cannot block the test run.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    [[nodiscard]] const QString &origin() const { return m_origin; }

    // POST with an optional bearer token; the answer's envelope (null when none came).
    Json post(const QString &path, const Json &body, const QString &token = {})
    {
        QNetworkRequest request(QUrl(m_origin + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // A null body is sent as no bytes at all; dump() would turn it into the text "null".
        QNetworkReply *reply = m_network.post(request, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        runUntil([reply] { return reply->isFinished(); }, 30s);
        // Stays 0 when no HTTP answer came, as the attribute is then not set, so a lost connection
        // differs from a real status.
        m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const Json envelope = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        // Turns an unparsable answer into plain null, so callers can read it with the lenient
        // helpers.
        return envelope.is_discarded() ? Json() : envelope;
    }
    [[nodiscard]] int lastStatus() const { return m_lastStatus; }

private:
    // Declared before the process and so destroyed after it: the folder is removed only when the
    // server no longer uses it.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_origin;
    QNetworkAccessManager m_network;
    int m_lastStatus = 0;
};

struct RemoteImUser {
    RemoteImRecorder recorder; // outlives the SDK that points at it
    // Declared after the recorder so that it is destroyed first.
    std::unique_ptr<RemoteImSdk> sdk;
};

// Creates and sends a text and returns the service's record of it, whose msgId the later receipt,
// recall and comparisons need. For a group the receiver stays empty and groupId names the target.
ImSdkMessage remoteImSend(RemoteImSdk &sdk, const QString &text, const QString &receiver, const QString &groupId = {},
    bool receipt = false)
{
    const auto created = runTask(sdk.createTextMessage(text));
    EXPECT_EQ(created.code, 0);
    ImSdkSendParams params;
    params.message = created.data.message;
    params.receiver = receiver;
    params.groupId = groupId;
    params.needReadReceipt = receipt;
    const auto sent = runTask(sdk.sendMessage(params, {}));
    EXPECT_EQ(sent.code, 0) << text.toStdString();
    return sent.data;
}

// Two users, each on a chat SDK of their own, chat through the real server process: login, a C2C message, a group
// message with its read receipt, a recall and a C2C read receipt.
TEST(RemoteImServerJourneyTest, TwoUsersChatThroughTheLocalPlatform)
{
    RemoteImServerProcess server;
    ASSERT_FALSE(server.origin().isEmpty()) << "the server printed no origin";

    // Declared after the server, so the SDKs are gone before the process is stopped.
    std::map<qint64, std::unique_ptr<RemoteImUser>> users;
    for (const auto &[id, phone] : {std::pair{10001, "13800000001"}, std::pair{10002, "13800000002"}}) {
        const Json signedIn = server.post(QStringLiteral("/api/v1/auth/sessions"),
            Json{{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                {"login_type", "password"}, {"phone_country_code", "+86"}, {"phone", phone}, {"password", "marovane123"}});
        // The status is of the request just made. A server without this route makes the test skip,
        // while any other refusal leaves the token empty and fails below.
        if (server.lastStatus() == 404)
            GTEST_SKIP() << "the platform does not sign in by password yet";
        const QString token = JsonRead::lenientString(JsonRead::lenientObject(signedIn, "data"), "access_token");
        ASSERT_FALSE(token.isEmpty()) << signedIn.dump();
        const Json ticket = JsonRead::lenientObject(server.post(QStringLiteral("/api/v1/im/session"), nullptr, token), "data");
        ASSERT_EQ(JsonRead::lenientString(ticket, "account_status"), QStringLiteral("active"));

        auto user = std::make_unique<RemoteImUser>();
        QUrl endpoint(server.origin() + QStringLiteral("/im/socket"));
        // Same host and port as the HTTP origin; only the scheme changes, as a WebSocket URL is
        // needed.
        endpoint.setScheme(QStringLiteral("ws"));
        user->sdk = std::make_unique<RemoteImSdk>(endpoint);
        // The app id is taken from the ticket, so it fits the signature that the login below
        // sends.
        remoteImAttach(*user->sdk, user->recorder, JsonRead::lenientInt(ticket, "sdk_app_id"));
        ASSERT_EQ(runTask(user->sdk->login(JsonRead::lenientString(ticket, "im_user_id"), JsonRead::lenientString(ticket, "user_sig"))).code, 0);
        users[id] = std::move(user);
    }
    RemoteImUser &xiaoyu = *users.at(10001);
    RemoteImUser &yizhou = *users.at(10002);

    const ImSdkMessage hello = remoteImSend(*xiaoyu.sdk, QStringLiteral("周六的火锅我来啦"), QStringLiteral("u10002"));
    runUntil([&] { return !yizhou.recorder.received.isEmpty(); }, 20s);
    EXPECT_EQ(yizhou.recorder.received.last().msgId, hello.msgId);
    EXPECT_EQ(yizhou.recorder.received.last().textElem->text, QStringLiteral("周六的火锅我来啦"));
    // In a one-to-one chat userId names the other side: it was sent to u10002, but the receiver
    // sees u10001.
    EXPECT_EQ(yizhou.recorder.received.last().userId, QStringLiteral("u10001"));

    const ImSdkMessage plan = remoteImSend(*yizhou.sdk, QStringLiteral("中午十二点见"), {}, QStringLiteral("@TGS#302"), true);
    // Waits for this very message by its id, so another push coming in first does not end the
    // wait.
    runUntil([&] { return !xiaoyu.recorder.received.isEmpty() && xiaoyu.recorder.received.last().msgId == plan.msgId; }, 20s);
    EXPECT_EQ(xiaoyu.recorder.received.last().groupId, QStringLiteral("@TGS#302"));
    ASSERT_EQ(runTask(xiaoyu.sdk->sendMessageReadReceipts({plan.msgId})).code, 0);
    runUntil([&] { return !yizhou.recorder.groupReceipts.isEmpty(); }, 20s);
    EXPECT_EQ(yizhou.recorder.groupReceipts.last().msgId, plan.msgId);
    // One member has confirmed so far, hence 1; the sender is not counted as a reader.
    EXPECT_EQ(yizhou.recorder.groupReceipts.last().readCount, 1);

    ASSERT_EQ(runTask(xiaoyu.sdk->revokeMessage(hello)).code, 0);
    runUntil([&] { return yizhou.recorder.heard(QStringLiteral("revoked:") + hello.msgId); }, 20s);

    // Clearing the unread count is what tells the other side its messages were read; no receipt
    // call is made for the one-to-one chat.
    ASSERT_EQ(runTask(yizhou.sdk->cleanConversationUnreadMessageCount(QStringLiteral("c2c_u10001"))).code, 0);
    runUntil([&] { return !xiaoyu.recorder.c2cReceipts.isEmpty(); }, 20s);
    EXPECT_EQ(xiaoyu.recorder.c2cReceipts.last().userId, QStringLiteral("u10002"));

    ImSdkHistoryQuery query;
    query.userId = QStringLiteral("u10001");
    // The newest message with u10001 is the recalled one, as the later text went to the group.
    // Asking for one message therefore shows that a recalled message stays in the history with a
    // changed status and does not vanish.
    query.count = 1;
    const auto history = runTask(yizhou.sdk->getHistoryMessageList(query));
    ASSERT_EQ(history.data.size(), 1);
    EXPECT_EQ(history.data.first().status, static_cast<int>(ImSdkMessageStatus::LocalRevoked));
}

} // namespace
