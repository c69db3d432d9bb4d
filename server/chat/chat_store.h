#pragma once

#include "chat/chat_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;
struct ServerContext;

// The chat service's tables in the platform's database: chat accounts (made from the platform's users on first
// use), user signatures (digests only), groups and members, messages, per-user conversation states, group read
// receipts, receive options and uploads. Everything a restart must keep lives here.
class ChatStore final {
public:
    explicit ChatStore(ServerContext &context);

    void createSchema();
    // Runs fn in one transaction of the database (joining an outer one).
    void transaction(const std::function<void()> &fn);
    // A served path made absolute on the platform's origin.
    [[nodiscard]] QString absoluteUrl(const QString &path) const;

    // The chat account of a chat user id; made from the platform user the first time it is asked for, so every
    // platform user has one. None for an id that names no platform user.
    [[nodiscard]] std::optional<ChatAccount> account(const QString &userId);
    void setProfile(const QString &userId, const QString &nickName, const QString &faceUrl);
    // The nickname and picture the platform holds for the user now (the chat profile mirrors them); none for an
    // id that names no platform user.
    [[nodiscard]] std::optional<ChatAccount> platformProfile(const QString &userId) const;
    // A chat account of the platform itself (no platform user behind it), made once.
    void ensureServiceAccount(const QString &userId, const QString &nickName);

    // A signature handed out for a platform session (empty: for none) lives until it expires or that session ends.
    void saveUserSig(const QString &digest, const QString &userId, qint64 expiresAtMs, const QString &sessionId = {});
    struct UserSig {
        QString userId;
        qint64 expiresAtMs = 0;
        QString sessionId;
    };
    [[nodiscard]] std::optional<UserSig> userSig(const QString &digest) const;
    void dropExpiredUserSigs(qint64 nowMs);
    void dropUserSigsOf(const QStringList &sessionIds);

    [[nodiscard]] std::optional<ChatGroup> group(const QString &groupId) const;
    [[nodiscard]] bool groupExists(const QString &groupId) const;
    // Writes the group and replaces its member list.
    void saveGroup(const ChatGroup &group);
    void deleteGroup(const QString &groupId);
    [[nodiscard]] int roleOf(const QString &groupId, const QString &userId) const;
    // A member's name card in the group; empty for none, or outside any group.
    [[nodiscard]] QString nameCard(const QString &groupId, const QString &userId) const;

    [[nodiscard]] qint64 nextSeq(const QString &thread) const;
    void insertMessage(const ChatMessage &message);
    void updateMessageFlags(const ChatMessage &message);
    [[nodiscard]] std::optional<ChatMessage> message(const QString &msgId) const;
    [[nodiscard]] std::optional<ChatMessage> lastMessage(const QString &thread) const;
    // Newest first: messages below beforeSeq (none: from the newest), or exactly the listed sequences; the hidden
    // ids are skipped.
    [[nodiscard]] QList<ChatMessage> messages(const QString &thread, std::optional<qint64> beforeSeq,
        const QList<qint64> &seqs, const QSet<QString> &hidden, int limit) const;
    // Marks what `sender` sent in a C2C thread as read by its peer.
    void markPeerRead(const QString &thread, const QString &sender);

    // False when the reader had already read the message.
    bool addReader(const QString &msgId, const QString &userId);
    [[nodiscard]] QSet<QString> readers(const QString &msgId) const;

    [[nodiscard]] std::optional<ChatConversationState> conversation(const QString &owner, const QString &conversationId) const;
    [[nodiscard]] QList<ChatConversationState> conversations(const QString &owner) const;
    void saveConversation(const QString &owner, const ChatConversationState &state);
    // Many owners' states at once (a group message's fan-out), in one prepared statement.
    void saveConversations(const QList<std::pair<QString, ChatConversationState>> &states);
    [[nodiscard]] qint64 totalUnread(const QString &owner) const;
    // Every owner's state of one conversation (a group's, for its fan-out), by owner, in one query.
    [[nodiscard]] QHash<QString, ChatConversationState> conversationStates(const QString &conversationId) const;
    // The total unread count of each owner, in one query (an owner without conversations is left out: 0).
    [[nodiscard]] QHash<QString, qint64> unreadTotals(const QStringList &owners) const;
    // The order key of a conversation active at that time: the time in milliseconds since the epoch (clients read
    // the key as the time the conversation last moved), and greater than every key given before, so that two
    // conversations active in the same millisecond still keep the order of their activity.
    [[nodiscard]] qint64 nextOrderKey(qint64 atMs);

    void setReceiveOpt(const QString &owner, const QString &peer, int opt);
    [[nodiscard]] int receiveOpt(const QString &owner, const QString &peer) const;

    void saveUpload(const ChatUpload &upload);
    [[nodiscard]] std::optional<ChatUpload> upload(const QString &uuid) const;

private:
    ServerContext &m_context;
    Database &m_db;
    qint64 m_orderKey = -1;
};
