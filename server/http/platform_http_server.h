#pragma once

#include "http/connection_guard.h"
#include "http/connection_limits.h"

#include "http/api_request.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>

class ApiRouter;
class QWebSocket;

// The server's HTTP front: turns each request into an ApiRequest for the router and writes the answer back,
// after an optional artificial latency (for trying the client against a slow server). A WebSocket handshake on
// the socket path goes to the socket handler. Listens on 127.0.0.1 only, plain or with TLS. Each connection is
// watched by a ConnectionGuard: a body past its route's limit is refused from the request's head, before Qt's
// parser reads it into memory, and a connection that stalls is answered and closed. Past the connection cap a new
// connection is answered 503 and closed. A JSON body past kReadAsideBytes that its handler will read (route, method
// and token known) is read on a reader thread first, so that reading it holds up nobody; a connection's answers
// still go in the order of its requests.
class PlatformHttpServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

    static constexpr qsizetype kReadAsideBytes = 8 * 1024;

    explicit PlatformHttpServer(ApiRouter &router, ConnectionLimits limits = {}, QObject *parent = nullptr);
    ~PlatformHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Answers the port, or 0 when it could not listen. With a
    // certificate and key (PEM files) it speaks TLS only.
    quint16 start(quint16 port, const QString &certificateFile = {}, const QString &keyFile = {});
    // The handler of WebSocket connections, which are taken on this path only.
    void setSocketHandler(const QByteArray &path, SocketHandler handler);
    void setLatencyMs(int ms) { m_latencyMs = qMax(0, ms); }
    [[nodiscard]] int latencyMs() const { return m_latencyMs; }
    // One line per request on standard output: method, path (never the query, headers or body), status, time.
    void setRequestLog(bool on) { m_log = on; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // One request of a connection, from its arrival to its answer.
    struct Exchange {
        ApiRequest request;
        QElapsedTimer elapsed;
        // Its body is read, or needs no reading first.
        bool ready = false;
    };

    void readAside(QTcpSocket *socket, const std::shared_ptr<Exchange> &exchange);
    // Answers the connection's requests from the first as long as they are ready.
    void answerInLine(QTcpSocket *socket);
    void answer(QTcpSocket *socket, Exchange &exchange);
    // A new connection: watched and handed to Qt's parser (true), or turned away past the cap (false).
    bool admit(QTcpSocket *socket);
    [[nodiscard]] ConnectionGuard::Settings guardSettings() const;

    ApiRouter &m_router;
    ConnectionLimits m_limits;
    SocketHandler m_socketHandler;
    QByteArray m_socketPath;
    // The connections taken, chat sockets included; those closed or gone are dropped at the next one.
    QList<QPointer<QTcpSocket>> m_connections;
    // The requests of each connection not answered yet, in order.
    QHash<QTcpSocket *, QList<std::shared_ptr<Exchange>>> m_inLine;
    // Reads large bodies; finished before anything else here goes.
    QThreadPool m_readers;
    int m_latencyMs = 0;
    bool m_log = true;
};
