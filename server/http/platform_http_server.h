#pragma once

#include "http/request_size_guard.h"

#include <QAbstractHttpServer>
#include <QPointer>

#include <functional>
#include <memory>

class ApiRouter;
class QWebSocket;

// The server's HTTP front: turns each request into an ApiRequest for the router and writes the answer back,
// after an optional artificial latency (for trying the client against a slow server). WebSocket upgrades go to
// the socket handler. Listens on 127.0.0.1 only, plain or with TLS. A body past its route's limit is refused
// from the request's head (RequestSizeGuard), before Qt's parser reads it into memory.
class PlatformHttpServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

    explicit PlatformHttpServer(ApiRouter &router, QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free one. Answers the port, or 0 when it could not listen. With a
    // certificate and key (PEM files) it speaks TLS only.
    quint16 start(quint16 port, const QString &certificateFile = {}, const QString &keyFile = {});
    void setSocketHandler(SocketHandler handler);
    void setLatencyMs(int ms) { m_latencyMs = qMax(0, ms); }
    [[nodiscard]] int latencyMs() const { return m_latencyMs; }
    // One line per request on standard output: method, path (never the query, headers or body), status, time.
    void setRequestLog(bool on) { m_log = on; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    [[nodiscard]] RequestSizeGuard::LimitOf bodyLimitOf() const;

    ApiRouter &m_router;
    SocketHandler m_socketHandler;
    int m_latencyMs = 0;
    bool m_log = true;
};
