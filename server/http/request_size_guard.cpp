#include "http/request_size_guard.h"

#include "http/api_reply.h"
#include "http/http_wire.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// How long a refused connection may go on sending what is read to nothing.
constexpr int kDrainMs = 5000;

} // namespace

void RequestSizeGuard::watch(QTcpSocket *socket, LimitOf limitOf)
{
    new RequestSizeGuard(socket, std::move(limitOf));
}

RequestSizeGuard::RequestSizeGuard(QTcpSocket *socket, LimitOf limitOf)
    : QObject(socket)
    , m_socket(socket)
    , m_limitOf(std::move(limitOf))
{
    connect(socket, &QTcpSocket::readyRead, this, &RequestSizeGuard::onReadyRead);
}

void RequestSizeGuard::onReadyRead()
{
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
                m_phase = Phase::Head;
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

bool RequestSizeGuard::judge(const QByteArray &head, qint64 bodyBytesAlreadyIn)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    qint64 length = 0;
    bool lengthSeen = false;
    bool chunked = false;
    bool upgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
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
        } else if (name == "upgrade") {
            upgrade = !value.isEmpty();
        }
    }
    if (upgrade) {
        // What follows is the socket handler's, not HTTP.
        m_phase = Phase::Upgraded;
        disconnect(m_socket, nullptr, this, nullptr);
        return false;
    }
    if (chunked) {
        refuse(411, 41100, QStringLiteral("请求需注明 Content-Length"), 0);
        return false;
    }
    const BodyLimit limit = m_limitOf(requestLine.value(0), requestLine.value(1));
    if (length > limit.bytes) {
        refuse(413, limit.code, limit.message, length - std::min(length, bodyBytesAlreadyIn));
        return false;
    }
    m_bodyLeft = length;
    m_phase = length > 0 ? Phase::Body : Phase::Head;
    return true;
}

void RequestSizeGuard::refuse(int status, qint64 code, const QString &message, qint64 bodyLeft)
{
    m_phase = Phase::Refused;
    m_head.clear();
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
    connect(m_socket, &QTcpSocket::readyRead, this, &RequestSizeGuard::drain);
    QTimer::singleShot(kDrainMs, this, [this] { m_socket->disconnectFromHost(); });
}

void RequestSizeGuard::drain()
{
    m_drainLeft -= m_socket->skip(m_socket->bytesAvailable());
    if (m_drainLeft <= 0) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->disconnectFromHost();
    }
}
