#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

// The chat service's own records, as its tables keep them. Chat user ids are "u" + the platform user id, group
// ids "@TGS#" + the chat group id (or what a creator chose), conversation ids "c2c_" + peer or "group_" + group.

// The service's numbers: its error codes and the values of its enumerations, as the SDK knows them.
namespace chatCode {

inline constexpr int kOk = 0;
inline constexpr int kServiceError = 6002; // the service failed inside; nothing was changed
inline constexpr int kNotLoggedIn = 6014;
inline constexpr int kInvalidParameters = 6017;
inline constexpr int kMessageNotFound = 6019;
inline constexpr int kConversationNotFound = 6020;
inline constexpr int kFileNotFound = 6021;
inline constexpr int kNotGroupMember = 10007;
inline constexpr int kGroupNotFound = 10010;
inline constexpr int kGroupIdInUse = 10021;
inline constexpr int kRecallTimeLimitGroup = 10031;
inline constexpr int kRecallNotRecallable = 10032;
inline constexpr int kRecallNotSender = 10033;
inline constexpr int kNoReadReceipt = 10034;
inline constexpr int kReceiverNotEnabled = 20003;
inline constexpr int kSendBlocked = 20007; // C2C: one of the two blocked the other
inline constexpr int kSendNotFriends = 20009; // C2C: neither friends nor in a group together
inline constexpr int kRecallTimeLimitC2c = 20016;
inline constexpr int kUserSigExpired = 70001;
inline constexpr int kUserSigInvalid = 70003;
inline constexpr int kSdkAppIdMismatch = 70013;
inline constexpr int kAccountNotFound = 70107;
inline constexpr int kTextTooLong = 80002;

inline constexpr int kMaxTextBytes = 12 * 1024;
inline constexpr int kMaxGroupIdBytes = 48;
inline constexpr qint64 kRecallLimitMs = 120 * 1000;

enum ElemType { kElemText = 1, kElemCustom = 2, kElemImage = 3, kElemFile = 6, kElemGroupTips = 9 };
enum MessageStatus { kStatusSendSucc = 2, kStatusLocalRevoked = 6 };
enum MemberRole { kRoleMember = 1, kRoleAdmin = 2, kRoleOwner = 3 };
enum TipsType { kTipsJoin = 1, kTipsInvite = 2, kTipsQuit = 3, kTipsKicked = 4 };
enum GroupChange { kChangeName = 1, kChangeIntroduction = 2, kChangeNotification = 3, kChangeFace = 4, kChangeOwner = 5 };
enum UserStatus { kStatusUnknown = 0, kStatusOnline = 1, kStatusUnLoggedIn = 3 };
enum ReceiveOpt { kReceiveAndNotify = 0, kNotReceive = 1, kReceiveNoNotify = 2 };
enum AtType { kAtMe = 1, kAtAll = 2, kAtAllAndMe = 3 };

inline constexpr char kAtAllUserId[] = "__at_all__";

} // namespace chatCode

struct ChatAccount final {
    QString userId;
    QString nickName;
    QString faceUrl;
    qint64 tinyId = 0;
};

struct ChatGroupMember final {
    QString userId;
    int role = chatCode::kRoleMember;
    QString nameCard;
};

struct ChatGroup final {
    QString groupId;
    QString groupType;
    QString name;
    QString introduction;
    QString notification;
    QString faceUrl;
    QList<ChatGroupMember> members;

    [[nodiscard]] int roleOf(const QString &userId) const;
    [[nodiscard]] QStringList memberIds() const;
};

// One stored message: the columns the service queries by, and the message itself in the SDK's JSON form as
// its sender sees it (each viewer's fields are set when it is handed out).
struct ChatMessage final {
    QString msgId;
    QString thread; // "c2c:<a>\n<b>" with a < b, or "group:<group id>"
    qint64 seq = 0;
    QString sender;
    QString receiver; // the C2C peer; empty in a group
    QString groupId;
    qint64 sentAtMs = 0;
    bool revoked = false;
    bool peerRead = false;
    bool needReadReceipt = false;
    Json body = Json::object();

    [[nodiscard]] bool isGroup() const { return !groupId.isEmpty(); }
    [[nodiscard]] int elemType() const;
};

struct ChatConversationState final {
    QString conversationId;
    int unread = 0;
    bool pinned = false;
    bool deleted = false;
    qint64 orderKey = 0;
    Json atInfos = Json::array(); // [{"seq", "at_type"}]
};

// A file or picture a user uploaded for a message, before and after it was sent.
struct ChatUpload final {
    QString uuid;
    QString owner;
    QString kind; // "image" or "file"
    QString path; // served path of the bytes
    QString fileName;
    qint64 size = 0;
    qint64 width = 0;
    qint64 height = 0;
    QString thumbPath;
    qint64 thumbWidth = 0;
    qint64 thumbHeight = 0;
};

// What a service call answers: the SDK result's code, its explanation and its data.
struct ChatResult final {
    int code = chatCode::kOk;
    QString desc;
    Json data = nullptr;

    [[nodiscard]] bool ok() const { return code == chatCode::kOk; }
    [[nodiscard]] static ChatResult success(Json data = nullptr) { return {chatCode::kOk, {}, std::move(data)}; }
    [[nodiscard]] static ChatResult failure(int code, const QString &desc) { return {code, desc, nullptr}; }
};

// A refusal thrown while an operation decodes its arguments or works; answered as its code and text.
struct ChatRefusal final : std::exception {
    ChatRefusal(int code, QString desc)
        : code(code)
        , desc(std::move(desc))
    {
    }
    int code;
    QString desc;
    [[nodiscard]] const char *what() const noexcept override { return "ChatRefusal"; }
};
