/*
 * Declares the adapters between the SDK's listener interfaces and TencentImChatClient, and a set
 * that owns one of each. An adapter neither owns its client nor keeps it alive. Their own lifetime
 * is handled apart from the client's, through the unique pointers of the set.
 */
#pragma once

#include "platform/im/im_sdk_listeners.h"

#include <QPointer>

#include <memory>

// Enough for the declarations here; the .cpp includes the full client type, which its calls need.
class TencentImChatClient;

// The chat client's four SDK listeners. Each forwards to its client and ignores callbacks once the client is
// gone, so a listener that outlives its client (until the SDK lets go of it) is harmless.

class TencentImConnectionListener final : public ImSdkConnectionListener {
public:
    explicit TencentImConnectionListener(TencentImChatClient *client);
    void onConnecting() override;
    void onConnectSuccess() override;
    void onConnectFailed(int code, const QString &desc) override;
    void onKickedOffline() override;
    void onUserSigExpired() override;

private:
    // QPointer becomes null when the client, a QObject, is destroyed. Testing it and then calling
    // through it is not atomic, so callbacks have to run on the thread that destroys the client.
    QPointer<TencentImChatClient> m_client;
};

class TencentImMessageListener final : public ImSdkAdvancedMessageListener {
public:
    explicit TencentImMessageListener(TencentImChatClient *client);
    void onRecvNewMessage(const ImSdkMessage &message) override;
    void onRecvMessageRevoked(const QString &msgId) override;
    void onRecvC2cReadReceipt(const QList<ImSdkC2cReadReceipt> &receipts) override;
    void onRecvMessageReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) override;
    // The progress value is handed over unchanged, together with the message it belongs to.
    void onSendMessageProgress(const ImSdkMessage &message, int progress) override;

private:
    QPointer<TencentImChatClient> m_client;
};

class TencentImConversationListener final : public ImSdkConversationListener {
public:
    explicit TencentImConversationListener(TencentImChatClient *client);
    void onNewConversation(const QList<ImSdkConversation> &conversations) override;
    void onConversationChanged(const QList<ImSdkConversation> &conversations) override;
    void onConversationDeleted(const QStringList &conversationIds) override;

private:
    QPointer<TencentImChatClient> m_client;
};

// Removed members, lost access to a group and role changes each go to a different client call.
class TencentImGroupListener final : public ImSdkGroupListener {
public:
    explicit TencentImGroupListener(TencentImChatClient *client);
    void onMemberLeave(const QString &groupId, const ImSdkGroupMemberInfo &member) override;
    // opUser is who did it and members are those removed; only the latter reach the client.
    void onMemberKicked(const QString &groupId, const ImSdkGroupMemberInfo &opUser,
        const QList<ImSdkGroupMemberInfo> &members) override;
    void onQuitFromGroup(const QString &groupId) override;
    void onGroupDismissed(const QString &groupId, const ImSdkGroupMemberInfo &opUser) override;
    void onGroupRecycled(const QString &groupId, const ImSdkGroupMemberInfo &opUser) override;
    void onGroupInfoChanged(const QString &groupId, const QList<ImSdkGroupChangeInfo> &changes) override;
    void onGrantAdministrator(const QString &groupId, const ImSdkGroupMemberInfo &opUser,
        const QList<ImSdkGroupMemberInfo> &members) override;
    void onRevokeAdministrator(const QString &groupId, const ImSdkGroupMemberInfo &opUser,
        const QList<ImSdkGroupMemberInfo> &members) override;

private:
    QPointer<TencentImChatClient> m_client;
};

// The four listeners of one client, held together while they are taken off the SDK.
struct TencentImSdkListenerSet final {
    // Destroying the set deletes the listeners, so it must live until the SDK has released all of
    // them. The unique pointers make the set movable but not copyable.
    std::unique_ptr<TencentImConnectionListener> connection;
    std::unique_ptr<TencentImMessageListener> message;
    std::unique_ptr<TencentImConversationListener> conversation;
    std::unique_ptr<TencentImGroupListener> group;
};
