#include "http/platform_http_server.h"

#include "http/api_reply.h"
#include "http/api_request.h"
#include "http/api_router.h"
#include "http/http_wire.h"
#include "http/connection_guard.h"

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

// Hands each connection to its guard before Qt's parser connects to it (Qt takes connections through
// nextPendingConnection and connects right after), so the guard hears every chunk first; a connection turned away
// is the guard's alone and never reaches Qt.
template<class Server> class GuardedServer final : public Server {
public:
    GuardedServer(std::function<bool(QTcpSocket *)> admit, QObject *parent)
        : Server(parent)
        , m_admit(std::move(admit))
    {
    }

    QTcpSocket *nextPendingConnection() override
    {
        while (QTcpSocket *socket = Server::nextPendingConnection()) {
            if (m_admit(socket))
                return socket;
        }
        return nullptr;
    }

private:
    std::function<bool(QTcpSocket *)> m_admit;
};

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    return request.value(name).trimmed();
}

} // namespace

PlatformHttpServer::PlatformHttpServer(ApiRouter &router, ConnectionLimits limits, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
    , m_limits(limits)
{
    // Two readers keep up with large bodies from a few clients at once while the event loop answers the rest.
    m_readers.setMaxThreadCount(2);
}

PlatformHttpServer::~PlatformHttpServer()
{
    // A reader still at work hands its body back before anything it refers to goes; one not started never starts.
    m_readers.clear();
    m_readers.waitForDone();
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
        auto *secure = new GuardedServer<QSslServer>([this](QTcpSocket *socket) { return admit(socket); }, this);
        secure->setSslConfiguration(configuration);
        server = secure;
    } else {
        server = new GuardedServer<QTcpServer>([this](QTcpSocket *socket) { return admit(socket); }, this);
    }
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

ConnectionGuard::Settings PlatformHttpServer::guardSettings() const
{
    ConnectionGuard::LimitOf limitOf = [&router = m_router](const QByteArray &method, const QByteArray &target) {
        return router.bodyLimit(method, decodedPath(QUrl::fromEncoded(target)));
    };
    return ConnectionGuard::Settings{std::move(limitOf), m_limits, m_socketHandler ? m_socketPath : QByteArray()};
}

bool PlatformHttpServer::admit(QTcpSocket *socket)
{
    m_connections.removeIf([](const QPointer<QTcpSocket> &open) {
        return !open || open->state() == QAbstractSocket::UnconnectedState;
    });
    if (m_connections.size() >= m_limits.maxConnections) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        ConnectionGuard::turnAway(socket, guardSettings());
        return false;
    }
    m_connections.append(socket);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_inLine.remove(socket); });
    ConnectionGuard::watch(socket, guardSettings());
    return true;
}

void PlatformHttpServer::setSocketHandler(const QByteArray &path, SocketHandler handler)
{
    const bool first = !m_socketHandler;
    m_socketHandler = std::move(handler);
    m_socketPath = path;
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
    // socket handler (an answer written here would end the handshake); false has missingHandler answer it. Only
    // the handshake the connection's guard let through is taken.
    if (headerValue(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        if (!m_socketHandler
            || !ConnectionGuard::isSocketHandshake(methodName(request.method()),
                request.url().path(QUrl::FullyEncoded).toUtf8(), request.headers(), m_socketPath))
            return false;
        // A chat socket carries many small frames each way: each goes at once, not held back for the peer's
        // delayed acknowledgement of the one before (Nagle's algorithm).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    auto exchange = std::make_shared<Exchange>(Exchange{ApiRequest(methodName(request.method()), decodedPath(request.url()),
        decodedQuery(request.url()), request.headers(), request.body()), {}, false});
    exchange->elapsed.start();
    QList<std::shared_ptr<Exchange>> &line = m_inLine[socket];
    line.append(exchange);
    if (exchange->request.body().size() > kReadAsideBytes && m_router.readsJsonBody(exchange->request)) {
        readAside(socket, exchange);
        return true;
    }
    exchange->ready = true;
    answerInLine(socket);
    return true;
}

void PlatformHttpServer::readAside(QTcpSocket *socket, const std::shared_ptr<Exchange> &exchange)
{
    const std::weak_ptr<Exchange> weak = exchange;
    m_readers.start([this, socket, weak, body = exchange->request.body()] {
        std::optional<Json> read = json::parse(body);
        QMetaObject::invokeMethod(this, [this, socket, weak, read = std::move(read)]() mutable {
            // Gone with its connection in the meantime.
            const std::shared_ptr<Exchange> exchange = weak.lock();
            if (!exchange)
                return;
            exchange->request.setJson(std::move(read));
            exchange->ready = true;
            answerInLine(socket);
        }, Qt::QueuedConnection);
    });
}

void PlatformHttpServer::answerInLine(QTcpSocket *socket)
{
    const auto found = m_inLine.find(socket);
    if (found == m_inLine.end())
        return;
    while (!found->isEmpty() && found->first()->ready) {
        std::shared_ptr<Exchange> exchange = found->takeFirst();
        answer(socket, *exchange);
        // What a large body was read into is taken apart off the event loop as well.
        if (exchange->request.body().size() > kReadAsideBytes)
            m_readers.start([done = std::move(exchange)]() mutable { done.reset(); });
    }
    if (found->isEmpty())
        m_inLine.erase(found);
}

void PlatformHttpServer::answer(QTcpSocket *socket, Exchange &exchange)
{
    ApiRequest &apiRequest = exchange.request;
    const ApiReply reply = m_router.dispatch(apiRequest);
    if (m_log) {
        std::printf("%s %s %d %.1fms\n", apiRequest.method().constData(), qPrintable(apiRequest.path()), reply.status,
            static_cast<double>(exchange.elapsed.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
    if (reply.answerLost) {
        socket->abort();
        return;
    }
    if (reply.answerHeld)
        return;
    if (m_latencyMs <= 0) {
        httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
        return;
    }
    QTimer::singleShot(m_latencyMs, this, [socket = QPointer<QTcpSocket>(socket), reply] {
        if (socket)
            httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
    });
}

void PlatformHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A WebSocket handshake that is not one the socket handler takes: a broken one on the socket path is a bad
    // request, one elsewhere asks for what is not there.
    const bool brokenHandshake = headerValue(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0
        && !m_socketPath.isEmpty() && request.url().path(QUrl::FullyEncoded).toUtf8() == m_socketPath;
    const ApiReply reply = brokenHandshake ? ApiReply::error(400, 40001, QStringLiteral("请求参数错误"))
                                           : ApiReply::error(404, 40400, QStringLiteral("接口不存在"));
    httpWire::write(socket, reply.status, reply.contentType, reply.headers, reply.body);
}
