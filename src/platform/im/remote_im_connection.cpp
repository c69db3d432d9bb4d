#include "platform/im/remote_im_connection.h"

#include "platform/http/trusted_certificates.h"
#include "platform/im/im_sdk_codes.h"

#include <QTimer>
#include <QWebSocket>

namespace {

RemoteImAnswer remoteImNoConnection()
{
    return {ImSdkCode::kNetworkUnavailable, QStringLiteral("no connection to the chat service"), Json()};
}

} // namespace

RemoteImConnection::RemoteImConnection(QUrl endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    TrustedCertificates::installBuiltIn();
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_wasOpen = true;
        for (auto opening : std::exchange(m_openings, {}))
            opening.complete(true);
    });
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onUnconnected();
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RemoteImConnection::onText);
}

RemoteImConnection::~RemoteImConnection()
{
    // No signal of the closing socket reaches a half-destroyed owner.
    m_socket->disconnect(this);
}

bool RemoteImConnection::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> RemoteImConnection::open()
{
    Completer<bool> opening;
    auto task = opening.future();
    if (isOpen()) {
        opening.complete(true);
        return task;
    }
    m_openings.append(opening);
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        m_socket->open(m_endpoint);
    else if (m_socket->state() == QAbstractSocket::ClosingState)
        m_reopen = true; // once the closing socket is closed
    return task;
}

QCoro::Task<RemoteImAnswer> RemoteImConnection::call(const QString &op, const Json &data)
{
    auto [seq, task] = m_pending.add();
    if (!isOpen()) {
        QTimer::singleShot(0, this, [this, seq = seq] { m_pending.settle(seq, remoteImNoConnection()); });
        return std::move(task);
    }
    m_socket->sendTextMessage(RemoteImCodec::request(op, seq, data));
    return std::move(task);
}

void RemoteImConnection::close()
{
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
    if (std::exchange(m_reopen, false)) {
        m_socket->open(m_endpoint);
    } else {
        for (auto opening : std::exchange(m_openings, {}))
            opening.complete(false);
    }
    if (wasOpen)
        Q_EMIT lost();
}
