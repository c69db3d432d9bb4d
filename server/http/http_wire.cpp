/*
 * Turns a status, headers and body into the bytes of one HTTP/1.1 answer and passes them to the
 * socket, with the status line's wording looked up from the code.
 */
#include "http/http_wire.h"

#include <QTcpSocket>

namespace httpWire {

QByteArray reasonPhrase(int status)
{
    // A code not listed still gets a phrase, so the status line is complete: 502 gives "Server
    // Error", 302 gives "Status".
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return status >= 500 ? "Server Error" : "Status";
    }
}

void write(QTcpSocket *socket, int status, const QByteArray &contentType,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    // A delayed answer may find its connection closing; it is then dropped without a word to the
    // caller.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    // The length counts bytes, not characters, and is written even for an empty body, as 0.
    // Callers leave it and Content-Type out of the headers, or they would appear twice.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
}

} // namespace httpWire
