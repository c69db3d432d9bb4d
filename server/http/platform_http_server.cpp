#include "http/platform_http_server.h"

#include "http/api_reply.h"
#include "http/api_request.h"
#include "http/api_router.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <cstdio>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

QByteArray reasonPhrase(int status)
{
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
    case 409:
        return "Conflict";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    default:
        return status >= 500 ? "Server Error" : "Status";
    }
}

// The path decoded segment by segment, so an encoded "/" inside an id stays inside its segment.
QString decodedPath(const QUrl &url)
{
    const QString encoded = url.path(QUrl::FullyEncoded);
    QStringList segments = encoded.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8()).replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return segments.join(QLatin1Char('/'));
}

QList<QPair<QString, QString>> decodedQuery(const QUrl &url)
{
    QList<QPair<QString, QString>> pairs;
    const QString raw = url.query(QUrl::FullyEncoded);
    if (raw.isEmpty())
        return pairs;
    for (const QString &item : raw.split(QLatin1Char('&'))) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? item : item.left(equals);
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        auto decode = [](QString text) {
            return QUrl::fromPercentEncoding(text.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        };
        pairs.append({decode(key), decode(value)});
    }
    return pairs;
}

} // namespace

PlatformHttpServer::PlatformHttpServer(ApiRouter &router, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
{
}

quint16 PlatformHttpServer::start(quint16 port, const QString &certificateFile, const QString &keyFile)
{
    if (!certificateFile.isEmpty()) {
        QFile certificate(certificateFile);
        QFile key(keyFile);
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return 0;
        const QSslCertificate parsedCertificate(&certificate, QSsl::Pem);
        QSslKey parsedKey(&key, QSsl::Ec, QSsl::Pem);
        if (parsedKey.isNull()) {
            key.seek(0);
            parsedKey = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        }
        if (parsedCertificate.isNull() || parsedKey.isNull())
            return 0;
        sslSetup(parsedCertificate, parsedKey);
    }
    return listen(QHostAddress::LocalHost, port);
}

void PlatformHttpServer::setSocketHandler(SocketHandler handler)
{
    const bool first = !m_socketHandler;
    m_socketHandler = std::move(handler);
    if (!first)
        return;
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            if (m_socketHandler && socket)
                m_socketHandler(std::move(socket));
        }
    });
}

bool PlatformHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Qt asks first whether to take a WebSocket upgrade: true, with nothing written, hands the socket on to the
    // socket handler (an answer written here would end the handshake).
    if (request.value(QByteArrayLiteral("upgrade")).compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) == 0) {
        // A chat socket carries many small frames each way: each goes at once, not held back for the peer's
        // delayed acknowledgement of the one before (Nagle's algorithm).
        if (m_socketHandler)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return static_cast<bool>(m_socketHandler);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    ApiRequest apiRequest(methodName(request.method()), decodedPath(request.url()), decodedQuery(request.url()),
        request.headers(), request.body());
    const ApiReply reply = m_router.dispatch(apiRequest);
    if (m_log) {
        std::printf("%s %s %d %.1fms\n", apiRequest.method().constData(), qPrintable(apiRequest.path()), reply.status,
            static_cast<double>(elapsed.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
    if (reply.answerLost) {
        socket->abort();
        return true;
    }
    if (m_latencyMs <= 0) {
        write(socket, reply.status, reply.contentType, reply.headers, reply.body);
        return true;
    }
    QTimer::singleShot(m_latencyMs, this, [socket = QPointer<QTcpSocket>(socket), reply] {
        if (socket)
            write(socket, reply.status, reply.contentType, reply.headers, reply.body);
    });
    return true;
}

void PlatformHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    const ApiReply reply = ApiReply::error(404, 40400, QStringLiteral("接口不存在"));
    write(socket, reply.status, reply.contentType, reply.headers, reply.body);
}

void PlatformHttpServer::write(QTcpSocket *socket, int status, const QByteArray &contentType,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
}
