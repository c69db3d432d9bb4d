#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The chat service's message object and its elements, as the SDK hands them out. Fields the service
// did not fill stay absent (or empty); readers of these records must expect any of them missing.

struct ImSdkTextElem final {
    QString text;
};

struct ImSdkCustomElem final {
    QString data;
    QString desc;
    QString extension;
};

struct ImSdkImage final {
    int type = 0; // ImSdkImageType
    QString uuid;
    QString url;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> size;
};

struct ImSdkImageElem final {
    QString path; // the sender's local file
    QList<ImSdkImage> imageList;
};

struct ImSdkSoundElem final {
    QString path;
    QString uuid;
    QString url;
    QString localUrl; // where a download put it
    std::optional<qint64> dataSize;
    std::optional<qint64> duration; // seconds
};

struct ImSdkFileElem final {
    QString path;
    QString uuid;
    QString fileName;
    QString url;
    QString localUrl;
    std::optional<qint64> fileSize;
};

struct ImSdkGroupMemberInfo final {
    QString userId;
    QString nickName;
    QString nameCard;
    QString faceUrl;
};

struct ImSdkGroupChangeInfo final {
    int type = 0; // kImSdkGroupChangeOwner for an owner change
    QString value;
};

struct ImSdkGroupTipsElem final {
    int type = 0; // ImSdkGroupTipsType
    QString groupId;
    std::optional<ImSdkGroupMemberInfo> opMember;
    QList<ImSdkGroupMemberInfo> memberList;
    QList<ImSdkGroupChangeInfo> groupChangeInfoList;
};

struct ImSdkGroupReportElem final {
    std::optional<int> reportType;
    QString groupId;
};

struct ImSdkMessage final {
    QString msgId; // assigned by the service when sent; empty on a created message
    QString localMsgId; // assigned by the SDK at creation
    std::optional<qint64> timestamp; // server time, seconds since the epoch
    std::optional<qint64> clientTime;
    QString sender;
    QString nickName;
    QString nameCard;
    QString faceUrl;
    QString groupId; // a group message; else `userId` is the C2C peer
    QString userId;
    std::optional<qint64> senderTinyId;
    std::optional<qint64> receiverTinyId;
    std::optional<int> status; // ImSdkMessageStatus
    std::optional<int> platform;
    int elemType = 0; // ImSdkElemType of the first element
    std::optional<ImSdkTextElem> textElem;
    std::optional<ImSdkCustomElem> customElem;
    std::optional<ImSdkImageElem> imageElem;
    std::optional<ImSdkSoundElem> soundElem;
    std::optional<ImSdkFileElem> fileElem;
    std::optional<ImSdkGroupTipsElem> groupTipsElem;
    std::optional<ImSdkGroupReportElem> groupReportElem;
    QString cloudCustomData;
    bool isSelf = false;
    std::optional<bool> isPeerRead; // C2C only
    bool needReadReceipt = false; // group only
    QStringList groupAtUserList;
    std::optional<qint64> seq;
    std::optional<qint64> random;
    std::optional<int> riskTypeIdentified;

    [[nodiscard]] bool isGroup() const { return !groupId.isEmpty(); }

    // The SDK's JSON form ("message_conv_type", "message_conv_id", "message_msg_id", ...): every field,
    // absent ones as null. fromJson never fails: a missing key or a value of another type leaves the
    // field at its default, and numbers written as text are read.
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] static ImSdkMessage fromJson(const Json &json);
};
