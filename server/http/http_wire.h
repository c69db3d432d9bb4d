#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

// The bytes of an HTTP/1.1 answer, as the server writes every one of them.
namespace httpWire {

[[nodiscard]] QByteArray reasonPhrase(int status);
// Writes status line, Content-Type, the headers, Content-Length and the body; nothing when the socket is gone.
void write(QTcpSocket *socket, int status, const QByteArray &contentType,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);

} // namespace httpWire
