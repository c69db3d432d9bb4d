#pragma once

#include "chat/chat_frames.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class ChatOperations;
class ChatService;
class ChatStore;
class QTimer;
class QWebSocket;

// The chat service's sockets: reads each frame, logs a socket in with an app id, chat user id and user signature,
// runs the other operations for the user logged in on it, and sends the pushes addressed to a user to that user's
// socket. One user is logged in on one socket at a time: a login elsewhere kicks the earlier socket out (it hears
// "kickedOffline" and stays open, logged out). A signature that expires ends its login with "userSigExpired";
// one whose platform session ended ends its login without a word (the client signing out says logout next).
// Bad frames are answered with an error frame and change nothing. Nothing here logs a signature or a message.
//
// Frames are served in turns: each socket with frames waiting has at most kFramesPerTurn of them, or
// kBytesPerTurn of their text, run (at least one), and a turn as a whole at most kFramesPerLoop frames or
// kBytesPerLoop; then the event loop goes round again, so one client that sends thousands of frames, or large ones,
// delays the others (the HTTP requests included) by one short turn, not by all of its frames. A frame past
// kReadAsideBytes is read as JSON on a reader thread before its turn, one per socket at a time, so that reading it
// holds up nobody. A socket that keeps more than kMaxWaitingBytes of frames waiting is closed.
class ChatSessions final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxFrameBytes = 1024 * 1024;
    static constexpr int kFramesPerTurn = 16;
    // Bytes of a frame's text as held (two per character).
    static constexpr qint64 kBytesPerTurn = 64 * 1024;
    static constexpr int kFramesPerLoop = 64;
    static constexpr qint64 kBytesPerLoop = 256 * 1024;
    static constexpr qint64 kReadAsideBytes = 64 * 1024;
    static constexpr qint64 kMaxWaitingBytes = 16 * kMaxFrameBytes;

    ChatSessions(ChatService &service, ChatStore &store, ChatOperations &operations, qint64 sdkAppId,
        QObject *parent = nullptr);
    ~ChatSessions() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    void push(const QString &userId, const QString &op, const Json &data);
    // A push already written as its frame.
    void pushFrame(const QString &userId, const QString &frame);
    [[nodiscard]] bool isOnline(const QString &userId) const { return m_byUser.contains(userId); }
    [[nodiscard]] int socketCount() const { return static_cast<int>(m_connections.size()); }
    // Logs out the sockets logged in with a signature of one of these platform sessions.
    void endLoginsOf(const QStringList &sessionIds);

private:
    struct Frame {
        QString text;
        qint64 bytes = 0;
        // Read on a reader thread (a large frame), once that is done.
        std::optional<chatFrames::Decoded> decoded;
        bool reading = false;
    };
    struct Connection {
        QString userId;
        // The platform session of the signature it logged in with (empty for none).
        QString sessionId;
        QTimer *sigTimer = nullptr;
        // Frames read and not yet served, in order, and their size in bytes.
        QList<std::shared_ptr<Frame>> waiting;
        qint64 waitingBytes = 0;
        // Closed for keeping too much waiting: what it still sends is dropped.
        bool refused = false;
    };

    void onText(QWebSocket *socket, const QString &text);
    // Serves one turn: a few frames of each socket that has some waiting, in order, as far as the turn's budget
    // goes; the sockets it did not reach come first in the next.
    void serveTurn();
    // Serves the socket's frames within its own budget and the turn's, then puts it back in line when it has more
    // (or, when its next frame is large, hands that to a reader first).
    void serveSome(QWebSocket *socket, int &framesLeft, qint64 &bytesLeft);
    // Hands a large frame to a reader thread; its socket is served again once it is read.
    void readAside(QWebSocket *socket, const std::shared_ptr<Frame> &frame);
    void serve(QWebSocket *socket, const chatFrames::Decoded &decoded);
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
    // Sockets with frames waiting, in the order they got their first one; each at most once. A socket whose first
    // frame is being read aside is not in it.
    QList<QWebSocket *> m_ready;
    QTimer *m_turn = nullptr;
    // Reads large frames; finished before anything else here goes.
    QThreadPool m_readers;
};
