#pragma once

#include "chat/chat_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChatStore;

struct ChatSendRequest final {
    Json message = Json::object(); // as the client created it, in the SDK's JSON form
    QString receiver;
    QString groupId;
    bool needReadReceipt = false;
    bool onlineUserOnly = false; // delivered to receivers online now; neither stored nor counted
    std::optional<QString> cloudCustomData;
    QString uploadUuid; // the upload an image or file message carries
};

struct ChatHistoryQuery final {
    int count = 20;
    QString userId;
    QString groupId;
    QString lastMsgId;
    std::optional<qint64> lastMsgSeq;
    bool local = true; // local storage: the viewer's hidden messages are left out
    QList<qint64> messageSeqList;
    QSet<QString> hiddenMsgIds;
};

struct ChatGroupRequest final {
    QString groupId; // empty lets the service choose
    QString groupType;
    QString name;
    QString introduction;
    QString faceUrl;
    QList<ChatGroupMember> members;
};

// The chat service's semantics, free of sockets: accounts and profiles, C2C and group messages with sequences,
// unread counts and mentions, history, recall within 120 s by the sender, read receipts, conversations and pins,
// groups and members, presence. Every change a user must hear goes out through the push function, addressed by
// chat user id; who is online is asked of the online function.
class ChatService final {
public:
    using PushFn = std::function<void(const QString &userId, const QString &op, const Json &data)>;

    explicit ChatService(ChatStore &store);

    void setPush(PushFn push) { m_push = std::move(push); }
    // Sends a push already written as its frame (a group message's fan-out writes a frame once for many users, or
    // the text they share once); without it every push goes through the push function.
    using PushFrameFn = std::function<void(const QString &userId, const QString &frame)>;
    void setPushFrame(PushFrameFn pushFrame) { m_pushFrame = std::move(pushFrame); }
    void setOnline(std::function<bool(const QString &)> online) { m_online = std::move(online); }
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    // Hears every message stored and delivered (the answering account replies through it).
    void setDeliveryObserver(std::function<void(const ChatMessage &)> observer) { m_observer = std::move(observer); }
    [[nodiscard]] qint64 nowMs() const { return m_nowMs(); }
    [[nodiscard]] ChatStore &store() { return m_store; }

    // A user may create a group under an id of the service's own form only when the platform reserved it for
    // them: the platform answers from the group's introduction (the creation grant it handed out), as the hosted
    // service asks the platform's callback. Without a check every such id is refused.
    using GroupReservationCheck
        = std::function<bool(const QString &groupId, const QString &creator, const QString &introduction)>;
    // Told once a reserved group exists in the service.
    using GroupReservationClaimed = std::function<void(const QString &groupId, const QString &creator)>;
    void setGroupReservations(GroupReservationCheck check, GroupReservationClaimed claimed)
    {
        m_reservationCheck = std::move(check);
        m_reservationClaimed = std::move(claimed);
    }

    // Who may reach whom, as the platform answers it (the hosted service asks the platform's relationship chain):
    // the refusal code of a C2C send (0 when it may go), and whether a creator may put a member into a new group
    // unasked. Without them nothing is refused.
    using SendRefusal = std::function<int(const QString &sender, const QString &receiver)>;
    using MemberConsent = std::function<bool(const QString &creator, const QString &member)>;
    void setContactRules(SendRefusal sendRefusal, MemberConsent memberConsent)
    {
        m_sendRefusal = std::move(sendRefusal);
        m_memberConsent = std::move(memberConsent);
    }

    // The user's own chat profile, which mirrors the platform profile: the nickname must be the one the
    // platform holds for the user (a taken or made-up one is refused), the face the platform's picture or none.
    ChatResult setSelfInfo(const QString &userId, const QString &nickName, const QString &faceUrl);
    ChatResult usersInfo(const QStringList &userIds);

    ChatResult send(const QString &sender, const ChatSendRequest &request);
    // A message the sample world or the platform puts into a thread at a given time, as if its sender had sent it.
    std::optional<ChatMessage> import(const QString &sender, const QString &receiver, const QString &groupId,
        Json elem, qint64 sentAtMs, bool deliver);
    // A message the platform's own account posts into a group it does not belong to (as the hosted service's
    // administrator accounts do), delivered to the members at once.
    std::optional<ChatMessage> postToGroup(const QString &sender, const QString &groupId, Json elem);
    // The element of an image or file message that carries the upload.
    [[nodiscard]] Json mediaElem(const ChatUpload &upload, const QString &fileName = {}) const;
    ChatResult revoke(const QString &userId, const QString &msgId);
    ChatResult messageFor(const QString &userId, const QString &msgId);
    ChatResult history(const QString &userId, const ChatHistoryQuery &query);
    ChatResult sendReadReceipts(const QString &userId, const QStringList &msgIds);
    ChatResult readReceipts(const QString &userId, const QStringList &msgIds);
    ChatResult readMembers(const QString &userId, const QString &msgId, bool read, qint64 nextSeq);

    ChatResult conversationPage(const QString &userId, const QString &nextSeq);
    ChatResult deleteConversations(const QString &userId, const QStringList &conversationIds);
    ChatResult pinConversation(const QString &userId, const QString &conversationId, bool pinned);
    ChatResult clearUnread(const QString &userId, const QString &conversationId);
    ChatResult totalUnread(const QString &userId);
    ChatResult setReceiveOpt(const QString &userId, const QStringList &peerIds, int opt);
    // Sets a conversation's unread count directly (the sample world's unread badges).
    void setUnread(const QString &userId, const QString &conversationId, int unread);

    // By a user (the creator becomes the owner) or by the platform (an empty creator: the first member listed as
    // owner is the owner). Answers the group id.
    ChatResult createGroup(const QString &creator, const ChatGroupRequest &request);
    bool addMembers(const QString &groupId, const QStringList &userIds);
    bool quitGroup(const QString &groupId, const QString &userId);
    bool kickMembers(const QString &groupId, const QString &opUserId, const QStringList &userIds);
    bool dismissGroup(const QString &groupId, const QString &opUserId);
    bool setAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin);
    bool transferOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId);
    bool setGroupProfile(const QString &groupId, const QString &name, const QString &introduction,
        const QString &notification, const QString &faceUrl);
    [[nodiscard]] QStringList groupMemberIds(const QString &groupId) const;

    ChatResult subscribeStatus(const QString &userId, const QStringList &targets, bool subscribe);
    ChatResult userStatus(const QStringList &userIds);
    // A user came online or went offline: the subscribers hear it.
    void statusChanged(const QString &userId);
    // A user's subscriptions end with their last session.
    void dropSubscriptions(const QString &userId) { m_subscriptions.remove(userId); }

    [[nodiscard]] static QString c2cThread(const QString &a, const QString &b);
    [[nodiscard]] static QString groupThread(const QString &groupId);
    [[nodiscard]] static QString conversationIdFor(const ChatMessage &message, const QString &viewer);

private:
    [[nodiscard]] QStringList participants(const ChatMessage &message) const;
    [[nodiscard]] bool canSee(const QString &userId, const ChatMessage &message) const;
    [[nodiscard]] Json viewFor(const ChatMessage &message, const QString &viewer) const;
    [[nodiscard]] Json memberInfo(const QString &userId, const QString &groupId = {}) const;
    [[nodiscard]] std::optional<Json> conversationJson(const QString &userId, const ChatConversationState &state) const;
    [[nodiscard]] int statusOf(const QString &userId) const;
    [[nodiscard]] Json elemFor(const QString &sender, const ChatSendRequest &request) const;

    [[nodiscard]] Json groupTips(int type, const QString &groupId, const QString &opUserId, const QStringList &userIds) const;

    ChatMessage stamp(const QString &sender, const QString &receiver, const QString &groupId, Json elem, qint64 sentAtMs,
        const Json &clientMessage) const;
    void fanOut(const ChatMessage &message, bool stored);
    void pushConversation(const QString &userId, const QString &conversationId, bool isNew, qint64 unreadBefore);
    void pushToGroup(const QString &groupId, const QString &op, const Json &data, const QStringList &extra = {});
    void push(const QString &userId, const QString &op, const Json &data) const;
    void pushMany(const QStringList &userIds, const QString &op, const Json &data) const;
    // A conversation in the SDK's form, from its state and what it shows; its identity is the fields that come
    // before the owner's own (counts, pin, last message, mentions).
    [[nodiscard]] static Json conversationIdentity(
        const QString &conversationId, const QString &peer, const QString &groupId, const QString &showName, const QString &faceUrl);
    [[nodiscard]] static Json conversationFields(const ChatConversationState &state, const QString &peer,
        const QString &groupId, const QString &showName, const QString &faceUrl, Json lastMessage);

    ChatStore &m_store;
    PushFn m_push;
    PushFrameFn m_pushFrame;
    std::function<bool(const QString &)> m_online;
    std::function<qint64()> m_nowMs;
    GroupReservationCheck m_reservationCheck;
    GroupReservationClaimed m_reservationClaimed;
    SendRefusal m_sendRefusal;
    MemberConsent m_memberConsent;
    std::function<void(const ChatMessage &)> m_observer;
    QHash<QString, QSet<QString>> m_subscriptions; // user -> users whose status they follow
};
