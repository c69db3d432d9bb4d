#pragma once

#include "chat/chat_frames.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ChatOperations;
class ChatService;
class ChatStore;
class QTimer;
class QWebSocket;

// The chat service's sockets: reads each frame, logs a socket in with an app id, chat user id and user signature,
// runs the other operations for the user logged in on it, and sends the pushes addressed to a user to that user's
// socket. One user is logged in on one socket at a time: a login elsewhere kicks the earlier socket out (it hears
// "kickedOffline" and stays open, logged out). A signature that expires ends its login with "userSigExpired".
// Bad frames are answered with an error frame and change nothing. Nothing here logs a signature or a message.
class ChatSessions final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxFrameBytes = 1024 * 1024;

    ChatSessions(ChatService &service, ChatStore &store, ChatOperations &operations, qint64 sdkAppId,
        QObject *parent = nullptr);
    ~ChatSessions() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    void push(const QString &userId, const QString &op, const Json &data);
    // A push already written as its frame.
    void pushFrame(const QString &userId, const QString &frame);
    [[nodiscard]] bool isOnline(const QString &userId) const { return m_byUser.contains(userId); }
    [[nodiscard]] int socketCount() const { return static_cast<int>(m_connections.size()); }

private:
    struct Connection {
        QString userId;
        QTimer *sigTimer = nullptr;
    };

    void onText(QWebSocket *socket, const QString &text);
    ChatResult login(QWebSocket *socket, const Json &data);
    // Ends the login on the socket (when there is one); the user goes offline.
    void endLogin(QWebSocket *socket);
    void onClosed(QWebSocket *socket);
    static void dropTimer(Connection &connection);
    void send(QWebSocket *socket, const QString &frame);

    ChatService &m_service;
    ChatStore &m_store;
    ChatOperations &m_operations;
    qint64 m_sdkAppId;
    QHash<QWebSocket *, Connection> m_connections;
    QHash<QString, QWebSocket *> m_byUser;
};
