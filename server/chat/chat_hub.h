#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ChatOperations;
class ChatResponder;
class ChatService;
class ChatSessions;
class ChatStore;
class ChatUploads;
class QWebSocket;
struct ServerContext;

// The chat service of the local platform, reached over a WebSocket at "/im/socket". It stands in for the hosted
// chat service: accounts (one per platform user, chat user id "u" + the user id), user signatures, C2C and group
// conversations with unread counts and sequences, history, receipts, recall, pins, groups and members, presence
// and uploads. The REST families that act in chat (friends, chat groups) call it directly.
class ChatHub final {
public:
    // The one path of the chat socket.
    static constexpr const char *kSocketPath = "/im/socket";

    explicit ChatHub(ServerContext &context);
    ~ChatHub();

    void createSchema();
    void seed(const Json &world);
    // "/im/session" and the upload routes of chat media.
    void registerRoutes();
    // Takes a socket the HTTP front upgraded.
    void accept(std::unique_ptr<QWebSocket> socket);

    // A fresh user signature for the user, valid for validitySeconds; never logged. One issued for a platform
    // session ends with it.
    [[nodiscard]] QString issueUserSig(qint64 userId, qint64 validitySeconds, const QString &sessionId = {});
    // The platform sessions ended (sign-out, a password change): their signatures stop logging in and the sockets
    // logged in with them are logged out.
    void endSessions(const QStringList &sessionIds);
    [[nodiscard]] qint64 sdkAppId() const;

    // Group management by the platform (what its server does through its own channel); members hear it through
    // their group listeners. False when the group or an actor is unknown.
    bool createGroup(const QString &imGroupId, const QString &groupType, const QString &name, const QString &faceUrl,
        qint64 ownerId, const QList<qint64> &memberIds);
    bool addGroupMembers(const QString &imGroupId, const QList<qint64> &userIds);
    bool removeGroupMembers(const QString &imGroupId, qint64 operatorId, const QList<qint64> &userIds);
    bool quitGroup(const QString &imGroupId, qint64 userId);
    bool dismissGroup(const QString &imGroupId, qint64 operatorId);
    bool setGroupAdministrator(const QString &imGroupId, qint64 operatorId, qint64 userId, bool admin);
    bool transferGroupOwner(const QString &imGroupId, qint64 operatorId, qint64 newOwnerId);
    // A null text leaves its field as it is.
    bool setGroupProfile(const QString &imGroupId, const QString &name, const QString &introduction,
        const QString &notification, const QString &faceUrl);
    [[nodiscard]] QList<qint64> groupMemberIds(const QString &imGroupId) const;
    // A custom message (its data text) that the platform's service account posts into a group; false when the
    // group is unknown.
    bool postServiceMessage(const QString &imGroupId, const QString &serviceAccount, const QString &nickName,
        const QString &customData);
    // A text from one user to another, as if the sender had typed it (greetings of a new friendship).
    bool sendC2cText(qint64 fromUserId, qint64 toUserId, const QString &text);

    // For the server's own tests: the service's clock (milliseconds since the epoch), the answering account's
    // delay, and the service itself.
    void setClock(std::function<qint64()> nowMs);
    void setResponderDelayMs(int ms);
    [[nodiscard]] ChatService &service() { return *m_service; }
    [[nodiscard]] int socketCount() const;

private:
    void seedGroup(const Json &group, qint64 nowMs);
    void seedThread(const QString &receiver, const QString &groupId, const Json &messages, qint64 nowMs);

    ServerContext &m_context;
    std::function<qint64()> m_nowMs;
    std::unique_ptr<ChatStore> m_store;
    std::unique_ptr<ChatService> m_service;
    std::unique_ptr<ChatUploads> m_uploads;
    std::unique_ptr<ChatOperations> m_operations;
    std::unique_ptr<ChatSessions> m_sessions;
    std::unique_ptr<ChatResponder> m_responder;
};
