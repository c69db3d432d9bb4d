#include "http/platform_http_server.h"

#include "http/api_reply.h"
#include "http/api_request.h"
#include "http/api_router.h"
#include "http/http_wire.h"
#include "http/request_size_guard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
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

// Hands each connection to a size guard before Qt's parser connects to it (Qt takes connections through
// nextPendingConnection and connects right after), so the guard hears every chunk first.
template<class Server> class GuardedServer final : public Server {
public:
    GuardedServer(RequestSizeGuard::LimitOf limitOf, QObject *parent)
        : Server(parent)
        , m_limitOf(std::move(limitOf))
    {
    }

    QTcpSocket *nextPendingConnection() override
    {
        QTcpSocket *socket = Server::nextPendingConnection();
        if (socket)
            RequestSizeGuard::watch(socket, m_limitOf);
        return socket;
    }

private:
    RequestSizeGuard::LimitOf m_limitOf;
};

} // namespace

PlatformHttpServer::PlatformHttpServer(ApiRouter &router, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
{
}

quint16 PlatformHttpServer::start(quint16 port, const QString &certificateFile, const QString &keyFile)
{
    QTcpServer *server = nullptr;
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
        QSslConfiguration configuration;
        configuration.setLocalCertificate(parsedCertificate);
        configuration.setPrivateKey(parsedKey);
        configuration.setProtocol(QSsl::SecureProtocols);
        auto *secure = new GuardedServer<QSslServer>(bodyLimitOf(), this);
        secure->setSslConfiguration(configuration);
        server = secure;
    } else {
        server = new GuardedServer<QTcpServer>(bodyLimitOf(), this);
    }
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

RequestSizeGuard::LimitOf PlatformHttpServer::bodyLimitOf() const
{
    return [&router = m_router](const QByteArray &method, const QByteArray &target) {
        return router.bodyLimit(method, decodedPath(QUrl::fromEncoded(target)));
    };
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
    if (reply.answerHeld)
        return true;
    if (m_latencyMs <= 0) {
        httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
        return true;
    }
    QTimer::singleShot(m_latencyMs, this, [socket = QPointer<QTcpSocket>(socket), reply] {
        if (socket)
            httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
    });
    return true;
}

void PlatformHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    const ApiReply reply = ApiReply::error(404, 40400, QStringLiteral("接口不存在"));
    httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
}
