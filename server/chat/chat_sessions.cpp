/*
 * Queues the text frames of WebSocket clients and answers them in fair turns, tracking which user
 * is logged in on which socket. A frame goes from onText into its connection's waiting list, then
 * through the m_turn timer to serveTurn, serveSome and serve, which handles login and logout or
 * runs an operation in a store transaction. Large frames take a detour through readAside, whose
 * pool threads decode a copy of the text and post the result back. So m_connections, m_byUser and
 * m_ready are touched on this object's own thread and need no lock.
 */
#include "chat/chat_sessions.h"

#include "chat/chat_operations.h"
#include "chat/chat_service.h"
#include "chat/chat_store.h"
#include "core/secrets.h"

#include <QTimer>
#include <QWebSocket>

#include <limits>
#include <utility>

ChatSessions::ChatSessions(ChatService &service, ChatStore &store, ChatOperations &operations, qint64 sdkAppId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_store(store)
    , m_operations(operations)
    , m_sdkAppId(sdkAppId)
    , m_turn(new QTimer(this))
{
    // An interval of zero fires once the events already pending are handled, so other traffic gets
    // its chance between two turns.
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    connect(m_turn, &QTimer::timeout, this, &ChatSessions::serveTurn);
    // Two readers keep up with large frames from a few sockets at once while the event loop serves the rest.
    m_readers.setMaxThreadCount(2);
}

ChatSessions::~ChatSessions()
{
    // A reader still at work hands its frame back before anything it refers to goes; one not started never starts.
    m_readers.clear();
    m_readers.waitForDone();
    // The sockets are children; they go without a word to the service, which goes with us.
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        it.key()->disconnect(this);
}

void ChatSessions::accept(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    // Entered before the signals are connected, since onText ignores a socket it has no entry for.
    m_connections.insert(socket, {});
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) { onText(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &) {
        send(socket, chatFrames::error(std::nullopt, chatCode::kInvalidParameters, QStringLiteral("binary frames are not read")));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onClosed(socket); });
}

void ChatSessions::send(QWebSocket *socket, const QString &frame)
{
    // A socket that is closing or closed gets nothing: its answer or push is dropped, not kept for
    // later.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(frame);
}

void ChatSessions::push(const QString &userId, const QString &op, const Json &data)
{
    if (QWebSocket *socket = m_byUser.value(userId))
        send(socket, chatFrames::push(op, data));
}

void ChatSessions::pushFrame(const QString &userId, const QString &frame)
{
    if (QWebSocket *socket = m_byUser.value(userId))
        send(socket, frame);
}

void ChatSessions::onText(QWebSocket *socket, const QString &text)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->refused)
        return;
    const qint64 bytes = text.size() * qint64(sizeof(QChar));
    // Counted as held, 1 MiB of ASCII text makes 2 MiB. Eight such frames fill the 16 MiB exactly
    // and are kept; a ninth, if none was served in between, is refused.
    if (found->waitingBytes + bytes > kMaxWaitingBytes) {
        // The client sends far faster than it is served: its frames would only pile up in memory.
        found->refused = true;
        // This also voids a read in progress: the reader's weak pointer no longer locks, so its
        // result is thrown away.
        found->waiting.clear();
        found->waitingBytes = 0;
        m_ready.removeAll(socket);
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many frames waiting"));
        return;
    }
    auto frame = std::make_shared<Frame>(Frame{text, bytes, std::nullopt, false});
    const bool first = found->waiting.isEmpty();
    found->waiting.append(frame);
    found->waitingBytes += bytes;
    // A socket with frames before this one is already in line, or waits for its first to be read.
    if (!first)
        return;
    // 65536 bytes are 32768 characters: a text of that length is decoded in its turn, one
    // character more goes to a reader. The socket then stays out of m_ready until the reader is
    // done, which keeps its frames in order.
    if (bytes > kReadAsideBytes)
        readAside(socket, frame);
    else if (!m_ready.contains(socket))
        m_ready.append(socket);
    if (!m_ready.isEmpty() && !m_turn->isActive())
        m_turn->start();
}

void ChatSessions::readAside(QWebSocket *socket, const std::shared_ptr<Frame> &frame)
{
    // Set before the job starts, so that serveSome does not hand out the same frame twice.
    frame->reading = true;
    const std::weak_ptr<Frame> weak = frame;
    m_readers.start([this, socket, weak, text = frame->text] {
        chatFrames::Decoded decoded = chatFrames::decode(text);
        QMetaObject::invokeMethod(this, [this, socket, weak, decoded = std::move(decoded)]() mutable {
            // Gone with its socket in the meantime.
            const std::shared_ptr<Frame> read = weak.lock();
            // The frame decides, not the socket pointer: a new socket may get the address of a
            // deleted one.
            if (!read)
                return;
            read->decoded = std::move(decoded);
            read->reading = false;
            read->text.clear();
            const auto found = m_connections.find(socket);
            if (found == m_connections.end() || found->waiting.isEmpty() || found->waiting.first() != read)
                return;
            if (!m_ready.contains(socket))
                m_ready.append(socket);
            if (!m_turn->isActive())
                m_turn->start();
        }, Qt::QueuedConnection);
    });
}

// With six sockets A to F holding 20 small frames each, A to D run 16 apiece and use up the turn's
// 64. E and F are not reached, so the next line is E, F, A, B, C, D. Emptying m_ready first keeps
// a socket that lines up again from being served twice in one turn.
void ChatSessions::serveTurn()
{
    // The sockets that had frames waiting when the turn began; one that still has some goes to the back, and those
    // the turn's budget did not reach to the front.
    const QList<QWebSocket *> turn = std::exchange(m_ready, {});
    int framesLeft = kFramesPerLoop;
    qint64 bytesLeft = kBytesPerLoop;
    QList<QWebSocket *> notReached;
    for (qsizetype i = 0; i < turn.size(); ++i) {
        if (framesLeft <= 0 || bytesLeft <= 0) {
            for (QWebSocket *socket : turn.mid(i)) {
                // onClosed takes a closed socket out of m_ready, but not out of this local list.
                if (m_connections.contains(socket))
                    notReached.append(socket);
            }
            break;
        }
        serveSome(turn.at(i), framesLeft, bytesLeft);
    }
    if (!notReached.isEmpty())
        m_ready = notReached + m_ready;
    if (!m_ready.isEmpty())
        m_turn->start();
}

// The budgets are checked before a frame is taken, so one larger than what is left still runs. A
// frame of 2 MiB takes bytesLeft from 262144 to -1835008, which ends this socket's go and the
// whole turn.
void ChatSessions::serveSome(QWebSocket *socket, int &framesLeft, qint64 &bytesLeft)
{
    int served = 0;
    qint64 servedBytes = 0;
    while (served < kFramesPerTurn && servedBytes < kBytesPerTurn && framesLeft > 0 && bytesLeft > 0) {
        // Looked up afresh each time round: what serve ran may have closed the socket and removed
        // its entry.
        const auto found = m_connections.find(socket);
        if (found == m_connections.end() || found->waiting.isEmpty())
            return;
        const std::shared_ptr<Frame> frame = found->waiting.first();
        if (!frame->decoded && frame->bytes > kReadAsideBytes) {
            // Served once a reader has read it, which puts the socket back in line.
            if (!frame->reading)
                readAside(socket, frame);
            return;
        }
        found->waiting.removeFirst();
        found->waitingBytes -= frame->bytes;
        ++served;
        servedBytes += frame->bytes;
        --framesLeft;
        bytesLeft -= frame->bytes;
        if (!frame->decoded) {
            serve(socket, chatFrames::decode(frame->text));
            continue;
        }
        serve(socket, *frame->decoded);
        // What a large frame held goes on a reader too: taking apart what it read costs as much as reading it.
        m_readers.start([read = std::move(frame->decoded)]() mutable { read.reset(); });
    }
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->waiting.isEmpty())
        return;
    const std::shared_ptr<Frame> &next = found->waiting.first();
    if (!next->decoded && next->bytes > kReadAsideBytes) {
        if (!next->reading)
            readAside(socket, next);
    } else if (!m_ready.contains(socket)) {
        m_ready.append(socket);
    }
}

void ChatSessions::serve(QWebSocket *socket, const chatFrames::Decoded &decoded)
{
    if (!decoded.request) {
        send(socket, chatFrames::error(decoded.seq, decoded.code, decoded.desc));
        return;
    }
    const chatFrames::Request &request = *decoded.request;
    ChatResult result;
    try {
        // Login and logout need no login on the socket, so they come before the check for one.
        if (request.op == QLatin1String("login")) {
            result = login(socket, request.data);
        } else if (request.op == QLatin1String("logout")) {
            endLogin(socket);
        } else if (const QString userId = m_connections.value(socket).userId; userId.isEmpty()) {
            result = ChatResult::failure(chatCode::kNotLoggedIn, QStringLiteral("not logged in"));
        } else {
            // One operation's writes land together or not at all.
            m_store.transaction([&] { result = m_operations.run(userId, request.op, request.data); });
        }
    } catch (const ChatRefusal &refusal) {
        result = ChatResult::failure(refusal.code, refusal.desc);
    } catch (const std::exception &) {
        result = ChatResult::failure(chatCode::kServiceError, QStringLiteral("the service failed"));
    }
    // The socket may have been closed by what the operation did.
    if (m_connections.contains(socket))
        send(socket, chatFrames::answer(request, result));
}

// The checks all come before the first change to a connection, so a failed login leaves the
// socket's present login and the user's other socket as they were.
ChatResult ChatSessions::login(QWebSocket *socket, const Json &data)
{
    const QString userId = json::string(data, "user_id").value_or(QString());
    const QString userSig = json::string(data, "user_sig").value_or(QString());
    const std::optional<qint64> appId = json::integer(data, "sdk_app_id");
    if (userId.isEmpty() || userSig.isEmpty() || !appId)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("user_id, user_sig and sdk_app_id are required"));
    if (*appId != m_sdkAppId)
        return ChatResult::failure(chatCode::kSdkAppIdMismatch, QStringLiteral("app id does not match the service"));
    // On a user's first login this also creates the chat account from the platform account.
    if (!m_store.account(userId))
        return ChatResult::failure(chatCode::kAccountNotFound, QStringLiteral("account not found"));
    const auto sig = m_store.userSig(secrets::digest(userSig));
    if (!sig || sig->userId != userId)
        return ChatResult::failure(chatCode::kUserSigInvalid, QStringLiteral("user signature invalid"));
    const qint64 now = m_service.nowMs();
    // A signature is refused from the millisecond it expires, so the timer below gets at least 1
    // ms.
    if (now >= sig->expiresAtMs)
        return ChatResult::failure(chatCode::kUserSigExpired, QStringLiteral("user signature expired"));

    Connection &connection = m_connections[socket];
    if (!connection.userId.isEmpty() && connection.userId != userId)
        endLogin(socket);
    QWebSocket *previous = m_byUser.value(userId);
    if (previous && previous != socket) {
        // The earlier device is kicked out; it stays connected, logged out.
        send(previous, chatFrames::push(QStringLiteral("kickedOffline"), Json::object()));
        // Cleared by hand, not by endLogin, which would drop the user's subscriptions and report a
        // status change in the middle of a takeover.
        Connection &old = m_connections[previous];
        dropTimer(old);
        old.userId.clear();
        old.sessionId.clear();
    }
    // Read before the new entry is made: after a takeover or a repeated login the user was online
    // all along, and no change is reported.
    const bool wasOnline = m_byUser.contains(userId);
    connection.userId = userId;
    connection.sessionId = sig->sessionId;
    m_byUser.insert(userId, socket);
    // On a repeated login the earlier signature's timer would otherwise end the new login.
    dropTimer(connection);
    connection.sigTimer = new QTimer(socket);
    connection.sigTimer->setSingleShot(true);
    // A QTimer holds at most about 24.8 days; a signature lives far less, but clamp all the same.
    connection.sigTimer->start(static_cast<int>(std::min<qint64>(sig->expiresAtMs - now, std::numeric_limits<int>::max())));
    // endLogin has taken the user out of m_byUser by then, so the notice goes straight to the
    // socket, not through push.
    connect(connection.sigTimer, &QTimer::timeout, this, [this, socket] {
        endLogin(socket);
        send(socket, chatFrames::push(QStringLiteral("userSigExpired"), Json::object()));
    });
    if (!wasOnline)
        m_service.statusChanged(userId);
    return ChatResult::success(Json{{"user_id", json::utf8(userId)}, {"user_sig_expires_at", sig->expiresAtMs}});
}

void ChatSessions::endLogin(QWebSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->userId.isEmpty())
        return;
    const QString userId = found->userId;
    dropTimer(*found);
    found->userId.clear();
    found->sessionId.clear();
    if (m_byUser.value(userId) == socket) {
        // Removed before the service is told, so isOnline is already false when it hears of it.
        m_byUser.remove(userId);
        m_service.dropSubscriptions(userId);
        m_service.statusChanged(userId);
    }
}

void ChatSessions::endLoginsOf(const QStringList &sessionIds)
{
    // Gathered first, so the table is not being iterated while endLogin calls into the service.
    QList<QWebSocket *> ending;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // An empty id stands for no session and must not match.
        if (!it->sessionId.isEmpty() && sessionIds.contains(it->sessionId))
            ending.append(it.key());
    }
    for (QWebSocket *socket : std::as_const(ending))
        endLogin(socket);
}

void ChatSessions::dropTimer(Connection &connection)
{
    // May run inside the timer's own timeout.
    if (connection.sigTimer) {
        connection.sigTimer->stop();
        connection.sigTimer->deleteLater();
        connection.sigTimer = nullptr;
    }
}

// endLogin must run while the entry still exists, or it would not find the user. Deletion is
// deferred because this runs inside the socket's own signal.
void ChatSessions::onClosed(QWebSocket *socket)
{
    endLogin(socket);
    m_connections.remove(socket);
    m_ready.removeAll(socket);
    socket->deleteLater();
}
