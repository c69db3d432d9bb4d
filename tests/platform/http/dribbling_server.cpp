/*
 * Sends the response head at once and then the body in eight-byte pieces, driven by a timer per
 * connection. The socket owns that timer, so a client hanging up ends the sending when the socket
 * is deleted.
 */
#include "dribbling_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr int kChunkBytes = 8;

} // namespace

// The two quotes count towards the length: 3 chunks give 22 letters and 24 bytes, so the last
// piece is full too.
DribblingServer::DribblingServer(int chunks, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_chunks(chunks)
    , m_intervalMs(intervalMs)
    , m_body('"' + QByteArray(chunks * kChunkBytes - 2, 'x') + '"')
{
    // Port 0 lets the system pick a free one, which baseUrl() reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString DribblingServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort());
}

void DribblingServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
        // Only body-less requests come here: the head ends with an empty line.
        if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
            return;
        socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(m_body.size()) + "\r\n\r\n");
        auto *timer = new QTimer(socket);
        // Shared with the timer's handler, which outlives this call.
        auto sent = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent]() {
            socket->write(m_body.mid(*sent * kChunkBytes, kChunkBytes));
            if (++*sent == m_chunks)
                timer->stop();
        });
        timer->start(m_intervalMs);
    });
}
