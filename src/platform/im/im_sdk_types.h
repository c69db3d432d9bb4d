#pragma once

#include "platform/im/im_sdk_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The records that ImSdk calls take and answer, besides the message.

struct ImSdkMessageCreateResult final {
    QString id; // the creation id
    ImSdkMessage message;
};

struct ImSdkOfflinePushInfo final {
    QString title;
    QString desc;
    QString ext; // the extension JSON text
    bool disablePush = false;
};

struct ImSdkSendParams final {
    ImSdkMessage message; // as created
    QString receiver; // C2C peer, empty for a group
    QString groupId; // empty for C2C
    bool needReadReceipt = false;
    bool onlineUserOnly = false; // delivered to logged-in receivers only; neither stored nor counted
    std::optional<ImSdkOfflinePushInfo> offlinePushInfo;
    std::optional<QString> cloudCustomData;
};

struct ImSdkHistoryQuery final {
    int count = 20;
    QString userId; // C2C peer, or
    QString groupId;
    QString lastMsgId; // anchor: answer messages older than this one
    std::optional<ImSdkMessage> lastMsg; // anchor object (takes precedence over lastMsgId)
    std::optional<int> getType; // ImSdkHistoryType; none is local older
    QList<qint64> messageSeqList; // group only: exactly these messages
};

struct ImSdkGroupAtInfo final {
    qint64 seq = 0;
    int atType = 0; // ImSdkGroupAtType
};

struct ImSdkConversation final {
    QString conversationId; // "c2c_" + peer or "group_" + group id
    int type = 0; // ImSdkConversationType
    QString userId;
    QString groupId;
    QString showName;
    QString faceUrl;
    int unreadCount = 0;
    bool isPinned = false;
    qint64 orderKey = 0;
    std::optional<ImSdkMessage> lastMessage;
    QList<ImSdkGroupAtInfo> groupAtInfoList;
};

struct ImSdkConversationPage final {
    QList<ImSdkConversation> conversationList;
    QString nextSeq;
    bool isFinished = true;
};

struct ImSdkConversationOperationResult final {
    QString conversationId;
    std::optional<int> resultCode;
    QString resultInfo;
};

struct ImSdkC2cReadReceipt final {
    QString userId;
    qint64 timestamp = 0; // seconds
};

struct ImSdkGroupReadReceipt final {
    QString groupId;
    QString msgId;
    qint64 readCount = 0;
    qint64 unreadCount = 0;
};

struct ImSdkGroupReadMemberPage final {
    QList<ImSdkGroupMemberInfo> members;
    qint64 nextSeq = 0;
    bool isFinished = true;
};

struct ImSdkUserFullInfo final {
    QString userId;
    QString nickName;
    QString faceUrl;
};

struct ImSdkUserStatus final {
    QString userId;
    int statusType = 0; // ImSdkUserStatusType
    QString customStatus;
};

struct ImSdkCreateGroupMember final {
    QString userId;
    int role = 1; // ImSdkGroupMemberRole
};

struct ImSdkCreateGroupParams final {
    QString groupId; // empty lets the service choose
    QString groupType;
    QString groupName;
    QString introduction;
    std::optional<QString> faceUrl;
    QList<ImSdkCreateGroupMember> memberList;
};

struct ImSdkDownloadProgress final {
    QString msgId;
    qint64 currentSize = 0;
    qint64 totalSize = 0;
    bool isFinished = false;
    QString path;
};

// Reports the message id the service assigns to a message being sent.
using ImSdkMessageIdCallback = std::function<void(const QString &msgId)>;
// Reports a download's progress with the message whose element's local URL is updated.
using ImSdkDownloadCallback = std::function<void(const ImSdkMessage &message, const ImSdkDownloadProgress &progress)>;
