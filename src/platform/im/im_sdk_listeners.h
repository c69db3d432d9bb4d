/*
 * Declares the interfaces through which the chat service's pushes reach the client, one per
 * subject: connection, messages, conversations, groups and presence. A client derives from those
 * it needs and registers the object with the SDK, which calls one method per event. Structured
 * arguments come as const references, so an override that needs one after returning should keep
 * its own copy.
 */
#pragma once

#include "platform/im/im_sdk_types.h"

#include <QList>
#include <QString>
#include <QStringList>

// The SDK's listeners. The caller owns a listener and removes it before destroying it; every method
// has an empty default so a listener overrides only what it needs. Callbacks arrive on the event loop,
// never inside an SDK call.

class ImSdkConnectionListener {
public:
    virtual ~ImSdkConnectionListener() = default;
    virtual void onConnecting() {}
    virtual void onConnectSuccess() {}
    // Q_UNUSED brings its own semicolon, which is why these bodies chain it without one.
    virtual void onConnectFailed(int code, const QString &desc) { Q_UNUSED(code) Q_UNUSED(desc) }
    // Calls made after this answer kNotLoggedIn.
    virtual void onKickedOffline() {}
    virtual void onUserSigExpired() {}
    virtual void onSelfInfoUpdated(const ImSdkUserFullInfo &info) { Q_UNUSED(info) }
};

class ImSdkAdvancedMessageListener {
public:
    virtual ~ImSdkAdvancedMessageListener() = default;
    virtual void onRecvNewMessage(const ImSdkMessage &message) { Q_UNUSED(message) }
    virtual void onRecvMessageRevoked(const QString &msgId) { Q_UNUSED(msgId) }
    // One-to-one and group receipts have separate callbacks because their types differ; a listener
    // that shows both kinds of chat overrides both.
    virtual void onRecvC2cReadReceipt(const QList<ImSdkC2cReadReceipt> &receipts) { Q_UNUSED(receipts) }
    virtual void onRecvMessageReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) { Q_UNUSED(receipts) }
    virtual void onRecvMessageModified(const ImSdkMessage &message) { Q_UNUSED(message) }
    // Progress goes to the registered message listeners, not to the sender alone, so an override
    // has to tell from the message which upload is meant.
    virtual void onSendMessageProgress(const ImSdkMessage &message, int progress) { Q_UNUSED(message) Q_UNUSED(progress) }
};

class ImSdkConversationListener {
public:
    virtual ~ImSdkConversationListener() = default;
    // Conversations arrive as a list, so one call may carry several and an override has to walk
    // them all.
    virtual void onNewConversation(const QList<ImSdkConversation> &conversations) { Q_UNUSED(conversations) }
    virtual void onConversationChanged(const QList<ImSdkConversation> &conversations) { Q_UNUSED(conversations) }
    virtual void onConversationDeleted(const QStringList &conversationIds) { Q_UNUSED(conversationIds) }
    virtual void onTotalUnreadMessageCountChanged(qint64 total) { Q_UNUSED(total) }
};

class ImSdkGroupListener {
public:
    virtual ~ImSdkGroupListener() = default;
    virtual void onMemberLeave(const QString &groupId, const ImSdkGroupMemberInfo &member) { Q_UNUSED(groupId) Q_UNUSED(member) }
    // opUser is the member who acted and members are those acted upon; the administrator callbacks
    // below use the same order.
    virtual void onMemberKicked(const QString &groupId, const ImSdkGroupMemberInfo &opUser, const QList<ImSdkGroupMemberInfo> &members)
    {
        Q_UNUSED(groupId) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    // Carries the group id alone, unlike the two callbacks after it, which also name the acting
    // member.
    virtual void onQuitFromGroup(const QString &groupId) { Q_UNUSED(groupId) }
    virtual void onGroupDismissed(const QString &groupId, const ImSdkGroupMemberInfo &opUser) { Q_UNUSED(groupId) Q_UNUSED(opUser) }
    virtual void onGroupRecycled(const QString &groupId, const ImSdkGroupMemberInfo &opUser) { Q_UNUSED(groupId) Q_UNUSED(opUser) }
    virtual void onGroupInfoChanged(const QString &groupId, const QList<ImSdkGroupChangeInfo> &changes) { Q_UNUSED(groupId) Q_UNUSED(changes) }
    virtual void onGrantAdministrator(const QString &groupId, const ImSdkGroupMemberInfo &opUser, const QList<ImSdkGroupMemberInfo> &members)
    {
        Q_UNUSED(groupId) Q_UNUSED(opUser) Q_UNUSED(members)
    }
    virtual void onRevokeAdministrator(const QString &groupId, const ImSdkGroupMemberInfo &opUser, const QList<ImSdkGroupMemberInfo> &members)
    {
        Q_UNUSED(groupId) Q_UNUSED(opUser) Q_UNUSED(members)
    }
};

class ImSdkUserStatusListener {
public:
    virtual ~ImSdkUserStatusListener() = default;
    virtual void onUserStatusChanged(const QList<ImSdkUserStatus> &statuses) { Q_UNUSED(statuses) }
};
