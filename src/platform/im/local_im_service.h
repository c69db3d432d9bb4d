#pragma once

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/im_sdk_types.h"
#include "platform/im/local_im_group_roster.h"
#include "utils/instant.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class LocalImSdk;

// An in-memory chat service: accounts with their user signatures, C2C and group conversations with
// unread counts and sequences, messages with server time, seq and message id, recall within 120 s by
// the sender, read receipts, groups and members, presence. Several LocalImSdk clients (one per signed-in
// user; a second login of a user kicks the first out) share one service, so two accounts can chat in
// one process. Stands in for the hosted service where the real SDK is not available, and in tests.
//
// The group-management calls (quit, kick, dismiss, administrators, owner) are what the platform's
// server does through its own channel; clients hear them through their group listeners.
// The service outlives its clients.
class LocalImService final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultSdkAppId = 1400000001;

    explicit LocalImService(Clock &clock, qint64 sdkAppId = kDefaultSdkAppId, QObject *parent = nullptr);
    ~LocalImService() override;

    [[nodiscard]] qint64 sdkAppId() const { return m_sdkAppId; }
    // Whether an SDK initialised for `sdkAppId` may log in here.
    [[nodiscard]] bool acceptsSdkAppId(qint64 sdkAppId) const { return m_openEnrolment || sdkAppId == m_sdkAppId; }
    [[nodiscard]] Clock &clock() const { return m_clock; }

    void addAccount(const QString &userId, const QString &nickName = {}, const QString &faceUrl = {});
    // The running app's mode: the service stands in for the hosted one, whose signatures it cannot check, so it
    // takes the tickets the platform's server issued as they come. Any app id is served, an unknown account is
    // added on its first login, and a signature seen for the first time is admitted for that account (a day at a
    // time; the app renews its ticket well before). A signature stays bound to the account it was first seen
    // with. Off by default: tests log in with the signatures issueUserSig gives.
    void setOpenEnrolment(bool open) { m_openEnrolment = open; }
    // A fresh signature valid for `validity`; empty for an unknown account. Never logged.
    [[nodiscard]] QString issueUserSig(const QString &userId, std::chrono::seconds validity);
    // Where the addresses of uploaded images and files point: "https://media.local-im.invalid/" and the message
    // id by default, which no client can fetch; a test points it at its own server to serve the bytes.
    void setMediaOrigin(const QString &origin) { m_mediaOrigin = origin; }
    [[nodiscard]] const QString &mediaOrigin() const { return m_mediaOrigin; }
    void setConversationPageSize(int size) { m_conversationPageSize = qMax(1, size); }
    void setReadMemberPageSize(int size) { m_readMemberPageSize = qMax(1, size); }

    // Group management by the platform; false when the group or an actor is unknown.
    bool quitGroup(const QString &groupId, const QString &userId);
    bool kickGroupMembers(const QString &groupId, const QString &opUserId, const QStringList &userIds);
    bool dismissGroup(const QString &groupId, const QString &opUserId);
    bool setGroupAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin);
    bool transferGroupOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId);
    [[nodiscard]] QStringList groupMemberIds(const QString &groupId) const;
    [[nodiscard]] std::optional<ImSdkReceiveOpt> c2cReceiveOpt(const QString &userId, const QString &peerId) const;

    // The calls of LocalImSdk, answered at once; `userId` is the client's logged-in user.
    struct LoginAnswer {
        ImSdkResult<void> result;
        Instant userSigExpiresAt;
    };
    [[nodiscard]] LoginAnswer login(LocalImSdk *client, const QString &userId, const QString &userSig);
    void logout(LocalImSdk *client, const QString &userId);
    [[nodiscard]] bool isCurrentSession(const LocalImSdk *client, const QString &userId) const;
    ImSdkResult<void> setSelfInfo(const QString &userId, const QString &nickName, const QString &faceUrl);
    [[nodiscard]] QList<ImSdkUserFullInfo> usersInfo(const QStringList &userIds) const;
    ImSdkResult<ImSdkMessage> send(const QString &userId, const ImSdkSendParams &params);
    ImSdkResult<void> revoke(const QString &userId, const QString &msgId);
    [[nodiscard]] ImSdkResult<ImSdkMessage> messageFor(const QString &userId, const QString &msgId) const;
    [[nodiscard]] ImSdkResult<QByteArray> media(const QString &userId, const QString &msgId) const;
    [[nodiscard]] ImSdkResult<QList<ImSdkMessage>> history(
        const QString &userId, const ImSdkHistoryQuery &query, const QSet<QString> &locallyDeleted) const;
    ImSdkResult<void> sendReadReceipts(const QString &userId, const QStringList &msgIds);
    [[nodiscard]] ImSdkResult<QList<ImSdkGroupReadReceipt>> readReceipts(const QString &userId, const QStringList &msgIds) const;
    [[nodiscard]] ImSdkResult<ImSdkGroupReadMemberPage> readMembers(
        const QString &userId, const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) const;
    [[nodiscard]] ImSdkResult<ImSdkConversationPage> conversationPage(const QString &userId, const QString &nextSeq) const;
    ImSdkResult<QList<ImSdkConversationOperationResult>> deleteConversations(const QString &userId, const QStringList &ids);
    ImSdkResult<void> pinConversation(const QString &userId, const QString &conversationId, bool pinned);
    ImSdkResult<void> clearUnread(const QString &userId, const QString &conversationId);
    [[nodiscard]] qint64 totalUnread(const QString &userId) const;
    ImSdkResult<void> setReceiveOpt(const QString &userId, const QStringList &peerIds, ImSdkReceiveOpt opt);
    ImSdkResult<QString> createGroup(const QString &userId, const ImSdkCreateGroupParams &params);
    ImSdkResult<void> subscribeStatus(const QString &userId, const QStringList &targets, bool subscribe);
    [[nodiscard]] QList<ImSdkUserStatus> userStatus(const QStringList &userIds) const;

private:
    struct Account {
        QString userId;
        QString nickName;
        QString faceUrl;
        qint64 tinyId = 0;
        QHash<QString, int> receiveOpts;
        QSet<QString> statusSubscriptions;
    };
    struct StoredMessage {
        ImSdkMessage message; // as the sender sees it, without the viewer-specific fields
        Instant sentAt;
        bool revoked = false;
        bool peerRead = false;
        QSet<QString> readBy;
    };
    struct Thread {
        QList<StoredMessage> messages;
        qint64 nextSeq = 1;
    };
    struct ConversationState {
        int unread = 0;
        bool pinned = false;
        bool deleted = false;
        qint64 orderKey = 0;
        QList<ImSdkGroupAtInfo> atInfos;
    };
    struct UserSig {
        QString userId;
        Instant expiresAt;
    };

    [[nodiscard]] static QString c2cThreadKey(const QString &a, const QString &b);
    [[nodiscard]] static QString groupThreadKey(const QString &groupId);
    [[nodiscard]] QString threadKeyOf(const ImSdkMessage &message) const;
    [[nodiscard]] QStringList participants(const ImSdkMessage &message) const;
    [[nodiscard]] const StoredMessage *findMessage(const QString &msgId) const;
    [[nodiscard]] StoredMessage *findMessage(const QString &msgId);
    [[nodiscard]] bool canSee(const QString &userId, const ImSdkMessage &message) const;
    [[nodiscard]] ImSdkMessage viewFor(const StoredMessage &stored, const QString &viewer) const;
    [[nodiscard]] std::optional<ImSdkConversation> conversationFor(const QString &userId, const QString &conversationId) const;
    [[nodiscard]] static QString conversationIdFor(const ImSdkMessage &message, const QString &viewer);
    [[nodiscard]] ImSdkGroupMemberInfo memberInfo(const QString &userId, const QString &groupId = {}) const;
    [[nodiscard]] int statusOf(const QString &userId) const;

    StoredMessage &store(ImSdkMessage message, const QString &sender);
    void fanOut(const StoredMessage &stored, const QString &sender, bool countUnread);
    void touchConversation(const QString &userId, const QString &conversationId);
    void pushConversation(const QString &userId, const QString &conversationId, bool isNew, qint64 unreadBefore);
    void pushStatus(const QString &userId);
    void notifyGroup(const QString &groupId, const std::function<void(LocalImSdk &)> &fn, const QStringList &extra = {});
    void post(const QString &userId, std::function<void(LocalImSdk &)> fn);

    Clock &m_clock;
    qint64 m_sdkAppId;
    QString m_mediaOrigin = QStringLiteral("https://media.local-im.invalid/");
    int m_conversationPageSize = 100;
    int m_readMemberPageSize = 100;
    qint64 m_counter = 0;
    QHash<QString, Account> m_accounts;
    QHash<QString, UserSig> m_userSigs;
    bool m_openEnrolment = false;
    QHash<QString, Thread> m_threads;
    QHash<QString, QString> m_messageThreads; // msgId -> thread key
    QHash<QString, QHash<QString, ConversationState>> m_conversations; // user -> conversation id -> state
    LocalImGroupRoster m_groups;
    QHash<QString, QByteArray> m_media; // msgId -> uploaded bytes
    QHash<QString, QPointer<LocalImSdk>> m_sessions; // logged-in client per user
};
