#pragma once

#include "http/body_limit.h"
#include "http/connection_limits.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

class QTcpSocket;
class QTimer;

// Reads along the bytes of one HTTP connection ahead of Qt's parser, which keeps a whole request in memory before
// the server sees any of it, and waits for nobody. A request whose Content-Length is past its route's limit is
// answered with that limit's 413 envelope as soon as its head is in; its body is then read to nothing and the
// connection closed. A request without a length (chunked) is refused with 411, a head past kMaxHeadBytes with 431.
// A head that does not end within the head time-out, or a body that pauses past the body time-out, is answered
// 408; a connection idle past the idle time-out between requests is closed. Only a real WebSocket handshake on the
// socket path leaves the connection to the socket handler; any other request stays under the guard.
class ConnectionGuard final : public QObject {
    Q_OBJECT

public:
    using LimitOf = std::function<BodyLimit(const QByteArray &method, const QByteArray &target)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Settings {
        LimitOf limitOf;
        ConnectionLimits limits;
        // The one path a WebSocket handshake is taken on ("/im/socket"); empty: none is.
        QByteArray socketPath;
    };
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // The most of a refused body read to nothing before the connection is closed all the same.
    static constexpr qint64 kMaxDrainBytes = 64LL * 1024 * 1024;

    // Watches the socket (the guard lives as its child). Called before Qt's parser connects to it, so the guard
    // hears every chunk first.
    static void watch(QTcpSocket *socket, const Settings &settings);
    // Answers a connection past the cap with the 503 envelope once its head is in (or the head time-out passed),
    // and closes it; Qt's parser never sees it.
    static void turnAway(QTcpSocket *socket, const Settings &settings);

    // Whether a request is a WebSocket handshake the socket handler takes: GET on the socket path, "Upgrade:
    // websocket", "Connection: Upgrade", a key, and no body. The guard and the server's front both ask this.
    [[nodiscard]] static bool isSocketHandshake(
        const QByteArray &method, const QByteArray &path, const Headers &headers, const QByteArray &socketPath);

private:
    enum class Phase { Head, Body, Upgraded, Refused };

    ConnectionGuard(QTcpSocket *socket, const Settings &settings, bool turningAway);
    void onReadyRead();
    // The head is complete: the verdict on its request. False when it was refused or handed over.
    bool judge(const QByteArray &head, qint64 bodyBytesAlreadyIn);
    void refuse(int status, qint64 code, const QString &message, qint64 bodyLeft);
    void drain();
    void onTimeout();
    // The connection waits for a request's first byte: the idle time runs.
    void awaitRequest();

    QTcpSocket *m_socket;
    Settings m_settings;
    QTimer *m_timer;
    Phase m_phase = Phase::Head;
    // Past the connection cap: whatever its head asks, the answer is 503.
    bool m_turningAway;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_drainLeft = 0;
};
