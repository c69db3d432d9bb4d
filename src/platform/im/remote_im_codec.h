#pragma once

#include "platform/im/im_sdk_types.h"
#include "utils/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The chat service's socket protocol (server/chat/PROTOCOL.md), in the SDK's records: a request is
// {"op", "seq", "data"}; its answer {"op", "seq", "code", "desc", "data"} mirrors ImSdkResult; a push is
// {"op", "data"} without seq. Messages travel in the SDK's JSON form (ImSdkMessage::toJson). Decoding is
// lenient: a missing or mistyped field reads as its default, a frame that is not a JSON object as invalid.

struct RemoteImAnswer final {
    int code = 0;
    QString desc;
    Json data;
};

struct RemoteImFrame final {
    enum class Kind { Invalid, Answer, Push };
    Kind kind = Kind::Invalid;
    qint64 seq = 0;
    QString op;
    RemoteImAnswer answer; // for an answer; a push carries only data
};

class RemoteImCodec final {
public:
    [[nodiscard]] static QString request(const QString &op, qint64 seq, const Json &data);
    [[nodiscard]] static RemoteImFrame decode(const QString &text);

    [[nodiscard]] static Json sendData(const ImSdkSendParams &params, const QString &uploadUuid);
    [[nodiscard]] static Json historyData(const ImSdkHistoryQuery &query, const QSet<QString> &hidden);
    [[nodiscard]] static Json createGroupData(const ImSdkCreateGroupParams &params);

    [[nodiscard]] static ImSdkConversation conversation(const Json &json);
    [[nodiscard]] static QList<ImSdkConversation> conversations(const Json &json, const char *key);
    [[nodiscard]] static ImSdkConversationPage conversationPage(const Json &json);
    [[nodiscard]] static QList<ImSdkConversationOperationResult> operationResults(const Json &json);
    [[nodiscard]] static QList<ImSdkMessage> messages(const Json &json);
    [[nodiscard]] static ImSdkUserFullInfo user(const Json &json);
    [[nodiscard]] static QList<ImSdkUserFullInfo> users(const Json &json);
    [[nodiscard]] static ImSdkGroupMemberInfo member(const Json &json);
    [[nodiscard]] static QList<ImSdkGroupMemberInfo> members(const Json &json, const char *key);
    [[nodiscard]] static QList<ImSdkC2cReadReceipt> c2cReceipts(const Json &json);
    [[nodiscard]] static QList<ImSdkGroupReadReceipt> groupReceipts(const Json &json);
    [[nodiscard]] static ImSdkGroupReadMemberPage readMemberPage(const Json &json);
    [[nodiscard]] static QList<ImSdkUserStatus> statuses(const Json &json);
    [[nodiscard]] static QList<ImSdkGroupChangeInfo> groupChanges(const Json &json);
    [[nodiscard]] static Json texts(const QStringList &values);
};
