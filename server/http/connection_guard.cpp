#include "http/connection_guard.h"

#include "http/api_reply.h"
#include "http/http_wire.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// How long a refused connection may go on sending what is read to nothing.
constexpr int kDrainMs = 5000;
// How long a connection past the cap is given to send its head before it is answered all the same.
constexpr int kTurnAwayWaitMs = 2000;

bool headerHasToken(const QByteArray &value, const QByteArray &token)
{
    const QList<QByteArray> tokens = value.split(',');
    return std::any_of(tokens.begin(), tokens.end(),
        [&token](const QByteArray &item) { return item.trimmed().compare(token, Qt::CaseInsensitive) == 0; });
}

} // namespace

void ConnectionGuard::watch(QTcpSocket *socket, const Settings &settings)
{
    new ConnectionGuard(socket, settings, false);
}

void ConnectionGuard::turnAway(QTcpSocket *socket, const Settings &settings)
{
    new ConnectionGuard(socket, settings, true);
}

bool ConnectionGuard::isSocketHandshake(
    const QByteArray &method, const QByteArray &path, const Headers &headers, const QByteArray &socketPath)
{
    if (socketPath.isEmpty() || method != "GET" || path != socketPath)
        return false;
    bool upgrade = false;
    bool connection = false;
    bool key = false;
    for (const auto &[name, value] : headers) {
        const QByteArray header = name.trimmed().toLower();
        if (header == "upgrade")
            upgrade = upgrade || value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
        else if (header == "connection")
            connection = connection || headerHasToken(value, "upgrade");
        else if (header == "sec-websocket-key")
            key = key || !value.trimmed().isEmpty();
        else if (header == "transfer-encoding" || (header == "content-length" && value.trimmed() != "0"))
            return false;
    }
    return upgrade && connection && key;
}

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const Settings &settings, bool turningAway)
    : QObject(socket)
    , m_socket(socket)
    , m_settings(settings)
    , m_timer(new QTimer(this))
    , m_turningAway(turningAway)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ConnectionGuard::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    // A new connection is to start its first request promptly: the head time runs from now.
    m_timer->start(m_turningAway ? std::min(kTurnAwayWaitMs, m_settings.limits.headTimeoutMs)
                                 : m_settings.limits.headTimeoutMs);
}

void ConnectionGuard::awaitRequest()
{
    m_phase = Phase::Head;
    m_timer->start(m_settings.limits.idleTimeoutMs);
}

void ConnectionGuard::onReadyRead()
{
    if (!m_socket->isOpen())
        return;
    // Qt's parser reads all there is each time it hears the socket (inside a request from where it stopped), so
    // what is available now is exactly what arrived since: body bytes are only counted, head bytes kept until the
    // head ends.
    const qint64 fresh = m_socket->bytesAvailable();
    qint64 at = 0;
    while (at < fresh) {
        if (m_phase == Phase::Body) {
            const qint64 step = std::min(m_bodyLeft, fresh - at);
            m_bodyLeft -= step;
            at += step;
            if (m_bodyLeft == 0)
                awaitRequest();
            else
                m_timer->start(m_settings.limits.bodyTimeoutMs);
            continue;
        }
        if (m_phase != Phase::Head)
            return;
        const qint64 room = kMaxHeadBytes + 1 - m_head.size();
        const QByteArray chunk = m_socket->peek(std::min(fresh, at + room)).mid(at);
        qsizetype start = 0;
        // Empty lines before a request line are allowed and belong to no request.
        if (m_head.isEmpty()) {
            while (start < chunk.size() && (chunk.at(start) == '\r' || chunk.at(start) == '\n'))
                ++start;
            // A request begins: its head has the head time from its first byte, however slowly the rest comes.
            if (start < chunk.size() && !m_turningAway)
                m_timer->start(m_settings.limits.headTimeoutMs);
        }
        const qsizetype before = m_head.size();
        m_head.append(chunk.constData() + start, chunk.size() - start);
        const qsizetype end = m_head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (m_head.size() > kMaxHeadBytes) {
                refuse(431, 43100, QStringLiteral("请求头过大"), 0);
                return;
            }
            at += chunk.size();
            continue;
        }
        const qsizetype headBytes = end + 4;
        at += start + (headBytes - before);
        const QByteArray head = m_head.left(headBytes);
        m_head.clear();
        if (!judge(head, fresh - at))
            return;
    }
}

bool ConnectionGuard::judge(const QByteArray &head, qint64 bodyBytesAlreadyIn)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Headers headers;
    qint64 length = 0;
    bool lengthSeen = false;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        headers.append({name, value});
        if (name == "content-length") {
            bool ok = false;
            const qint64 declared = value.toLongLong(&ok);
            if (!ok || declared < 0 || (lengthSeen && declared != length)) {
                refuse(400, 40001, QStringLiteral("请求参数错误"), 0);
                return false;
            }
            length = declared;
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            chunked = true;
        }
    }
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    if (m_turningAway) {
        refuse(503, 50300, QStringLiteral("服务繁忙，请稍后重试"), std::min<qint64>(length, kMaxHeadBytes));
        return false;
    }
    if (isSocketHandshake(method, QUrl::fromEncoded(target).path(QUrl::FullyEncoded).toUtf8(), headers,
            m_settings.socketPath)) {
        // What follows is the socket handler's, not HTTP.
        m_phase = Phase::Upgraded;
        m_timer->stop();
        disconnect(m_socket, nullptr, this, nullptr);
        return false;
    }
    if (chunked) {
        refuse(411, 41100, QStringLiteral("请求需注明 Content-Length"), 0);
        return false;
    }
    const BodyLimit limit = m_settings.limitOf(method, target);
    if (length > limit.bytes) {
        refuse(413, limit.code, limit.message, length - std::min(length, bodyBytesAlreadyIn));
        return false;
    }
    m_bodyLeft = length;
    if (length > 0) {
        m_phase = Phase::Body;
        m_timer->start(m_settings.limits.bodyTimeoutMs);
    } else {
        awaitRequest();
    }
    return true;
}

void ConnectionGuard::onTimeout()
{
    if (m_turningAway) {
        refuse(503, 50300, QStringLiteral("服务繁忙，请稍后重试"), 0);
        return;
    }
    if (m_phase == Phase::Body || (m_phase == Phase::Head && !m_head.isEmpty())) {
        refuse(408, 40800, QStringLiteral("请求超时"), 0);
        return;
    }
    if (m_phase == Phase::Head) {
        // Nothing of a request came: nothing to answer.
        m_phase = Phase::Refused;
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        m_socket->disconnectFromHost();
    }
}

void ConnectionGuard::refuse(int status, qint64 code, const QString &message, qint64 bodyLeft)
{
    m_phase = Phase::Refused;
    m_head.clear();
    m_timer->stop();
    // Qt's parser must not see this request: it would read the whole body into memory all the same.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->skip(m_socket->bytesAvailable());
    const ApiReply reply = ApiReply::error(status, code, message);
    httpWire::write(m_socket, reply.status, reply.contentType, {{"Connection", "close"}}, reply.body);
    // A client still sending the body hears the answer if the body is read to nothing first; closing on unread
    // bytes would reset the connection under the answer.
    m_drainLeft = std::min(bodyLeft, kMaxDrainBytes);
    if (m_drainLeft <= 0) {
        m_socket->disconnectFromHost();
        return;
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::drain);
    QTimer::singleShot(kDrainMs, this, [this] { m_socket->disconnectFromHost(); });
}

void ConnectionGuard::drain()
{
    m_drainLeft -= m_socket->skip(m_socket->bytesAvailable());
    if (m_drainLeft <= 0) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->disconnectFromHost();
    }
}
