#pragma once

#include "platform/im/remote_im_pending_calls.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

namespace socket_module {
class TextSocket;
}

// The one socket to the chat service: opens it on demand, sends requests and settles each call with the answer of
// its seq, and hands on the pushes. A call while the socket is closed, or whose socket closes before the answer,
// answers ImSdkCode::kNetworkUnavailable on a later turn of the event loop. The socket is not opened again by
// itself: reconnecting is the caller's business. The socket comes from the socket module, loaded by the first
// opening; an opening that cannot load it answers false, as one the service refuses.
class RemoteImConnection final : public QObject {
    Q_OBJECT

public:
    explicit RemoteImConnection(QUrl endpoint, QObject *parent = nullptr);
    ~RemoteImConnection() override;

    [[nodiscard]] bool isOpen() const;
    // Opens the socket unless it is open (joining an opening in progress); true once it is open.
    QCoro::Task<bool> open();
    QCoro::Task<RemoteImAnswer> call(const QString &op, const Json &data = Json::object());
    void close();

Q_SIGNALS:
    void pushed(const QString &op, const Json &data);
    // An open socket closed (the service went away or the network did).
    void lost();

private:
    // The socket, made by the first opening; null when the module cannot be had.
    socket_module::TextSocket *socket();
    void onText(const QString &text);
    void onUnconnected();

    QUrl m_endpoint;
    std::unique_ptr<socket_module::TextSocket> m_socket;
    RemoteImPendingCalls m_pending;
    QList<Completer<bool>> m_openings;
    bool m_wasOpen = false;
    bool m_reopen = false;
};
