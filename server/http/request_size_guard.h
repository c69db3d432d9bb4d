#pragma once

#include "http/body_limit.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QTcpSocket;

// Reads along the bytes of one HTTP connection ahead of Qt's parser, which keeps a whole request in memory before
// the server sees any of it. A request whose Content-Length is past its route's limit is answered with that
// limit's 413 envelope as soon as its head is in; its body is then read to nothing and the connection closed.
// A request without a length (chunked) is refused with 411, a head past kMaxHeadBytes with 431. A WebSocket
// upgrade leaves the connection to the socket handler.
class RequestSizeGuard final : public QObject {
    Q_OBJECT

public:
    using LimitOf = std::function<BodyLimit(const QByteArray &method, const QByteArray &target)>;
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // The most of a refused body read to nothing before the connection is closed all the same.
    static constexpr qint64 kMaxDrainBytes = 64LL * 1024 * 1024;

    // Watches the socket (the guard lives as its child). Called before Qt's parser connects to it, so the guard
    // hears every chunk first.
    static void watch(QTcpSocket *socket, LimitOf limitOf);

private:
    enum class Phase { Head, Body, Upgraded, Refused };

    RequestSizeGuard(QTcpSocket *socket, LimitOf limitOf);
    void onReadyRead();
    // The head is complete: the verdict on its request. False when it was refused.
    bool judge(const QByteArray &head, qint64 bodyBytesAlreadyIn);
    void refuse(int status, qint64 code, const QString &message, qint64 bodyLeft);
    void drain();

    QTcpSocket *m_socket;
    LimitOf m_limitOf;
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_drainLeft = 0;
};
