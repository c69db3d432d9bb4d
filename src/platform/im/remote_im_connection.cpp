/*
 * Keeps one socket to the chat service and turns its callbacks into awaitable results. open()
 * queues a waiter that the connected or unconnected report completes; call() registers a pending
 * seq, sends the frame, and onText settles that seq when its answer arrives or emits pushed for a
 * push. When the socket drops, onUnconnected fails the pending calls, then reopens or fails the
 * waiters.
 */
#include "platform/im/remote_im_connection.h"

#include "platform/http/trusted_certificates.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/socket_module.h"
#include "platform/logging/named_log.h"

#include <QTimer>

namespace {

RemoteImAnswer remoteImNoConnection()
{
    return {ImSdkCode::kNetworkUnavailable, QStringLiteral("no connection to the chat service"), Json()};
}

} // namespace

RemoteImConnection::RemoteImConnection(QUrl endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
{
    TrustedCertificates::installBuiltIn();
}

RemoteImConnection::~RemoteImConnection()
{
    // First of all: the socket's reports stop when it is destroyed, so none reaches a half-destroyed owner.
    m_socket.reset();
}

// Creates the socket on first use and keeps it for later openings. A failed module load stores
// nothing, so the next open() tries again.
socket_module::TextSocket *RemoteImConnection::socket()
{
    if (m_socket)
        return m_socket.get();
    QString error;
    socket_module::SocketModule *module = socket_module::loadSocketModule(&error);
    if (!module) {
        NamedLog::im().line(QStringLiteral("chat connection: ") + error);
        return nullptr;
    }
    socket_module::TextSocket::Reports reports;
    reports.connected = [this] {
        m_wasOpen = true;
        // The list is emptied before any waiter runs, so a resumed caller that calls open() again
        // can't alter the list being walked.
        for (auto opening : std::exchange(m_openings, {}))
            opening.complete(true);
    };
    reports.stateChanged = [this](socket_module::SocketState state) {
        if (state == socket_module::SocketState::unconnected)
            onUnconnected();
    };
    reports.text = [this](const QString &text) { onText(text); };
    m_socket = module->createSocket(std::move(reports));
    return m_socket.get();
}

bool RemoteImConnection::isOpen() const
{
    return m_socket && m_socket->state() == socket_module::SocketState::connected;
}

QCoro::Task<bool> RemoteImConnection::open()
{
    Completer<bool> opening;
    auto task = opening.future();
    if (isOpen()) {
        opening.complete(true);
        return task;
    }
    socket_module::TextSocket *opened = socket();
    if (!opened) {
        opening.complete(false);
        return task;
    }
    m_openings.append(opening);
    // A socket that is already opening needs no action: the new waiter shares the outcome of that
    // attempt.
    if (opened->state() == socket_module::SocketState::unconnected)
        opened->open(m_endpoint);
    else if (opened->state() == socket_module::SocketState::closing)
        m_reopen = true; // once the closing socket is closed
    return task;
}

QCoro::Task<RemoteImAnswer> RemoteImConnection::call(const QString &op, const Json &data)
{
    auto [seq, task] = m_pending.add();
    if (!isOpen()) {
        // The failure is settled from the event loop, so the caller holds its task first; with
        // this as context, the timer dies with the connection.
        QTimer::singleShot(0, this, [this, seq = seq] { m_pending.settle(seq, remoteImNoConnection()); });
        return std::move(task);
    }
    m_socket->send(RemoteImCodec::request(op, seq, data));
    return std::move(task);
}

void RemoteImConnection::close()
{
    if (m_socket)
        m_socket->close();
}

void RemoteImConnection::onText(const QString &text)
{
    const RemoteImFrame frame = RemoteImCodec::decode(text);
    if (frame.kind == RemoteImFrame::Kind::Answer)
        m_pending.settle(frame.seq, frame.answer);
    else if (frame.kind == RemoteImFrame::Kind::Push)
        Q_EMIT pushed(frame.op, frame.answer.data);
}

void RemoteImConnection::onUnconnected()
{
    m_pending.settleAll(remoteImNoConnection());
    const bool wasOpen = std::exchange(m_wasOpen, false);
    // When a reopening was asked for during closing, the waiters stay queued for the new attempt's
    // outcome.
    if (std::exchange(m_reopen, false)) {
        m_socket->open(m_endpoint);
    } else {
        for (auto opening : std::exchange(m_openings, {}))
            opening.complete(false);
    }
    // An attempt that never connected only completes its waiters with false; lost is for a
    // connection that had been open.
    if (wasOpen)
        Q_EMIT lost();
}
