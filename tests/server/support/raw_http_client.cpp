/*
 * Sends hand-written bytes over a TCP socket and cuts whole HTTP answers out of what comes back.
 * Received bytes gather in one buffer while waitUntil() runs the event loop, and answer() takes
 * complete answers off its front.
 */
#include "support/raw_http_client.h"

#include "support/platform_harness.h"

#include <QHostAddress>

#include <stdexcept>

namespace servertest {

RawHttpClient::RawHttpClient(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([this] { return isOpen(); }))
        throw std::runtime_error("no connection");
}

void RawHttpClient::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray RawHttpClient::answer(int timeoutMs)
{
    QByteArray found;
    waitUntil([&] {
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = m_received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // Skips the 15 characters of the header name and colon. When this is the last header no
        // '\r' follows, the count turns negative and mid() takes the rest.
        const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (m_received.size() < headEnd + 4 + length)
            return false;
        found = m_received.left(headEnd + 4 + length);
        // Bytes beyond this answer stay for the next call.
        m_received.remove(0, found.size());
        return true;
    }, timeoutMs);
    return found;
}

bool RawHttpClient::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

int rawStatus(const QByteArray &answer)
{
    // In "HTTP/1.1 404" the status starts at index 9.
    return answer.mid(9, 3).toInt();
}

Json rawEnvelope(const QByteArray &answer)
{
    return json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4)).value_or(Json());
}

} // namespace servertest
