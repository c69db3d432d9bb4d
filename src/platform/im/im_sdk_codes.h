#pragma once

// Numbers of the chat service: its error codes and the values of its enumerations. Where the chat
// client classifies a code (credential expired, configuration, rejected send, recall too late, ...)
// the number is the service's own; the others are this SDK layer's and are named here only.
namespace ImSdkCode {

inline constexpr int kOk = 0;
inline constexpr int kInvalidParameters = 6017;
inline constexpr int kTimeout = 6012;
inline constexpr int kSdkNotInitialized = 6013;
inline constexpr int kNetworkUnavailable = 6200; // no connection to the service (a call on a closed socket)
inline constexpr int kNotLoggedIn = 6014; // also every call of a client that was kicked offline
inline constexpr int kUserSigExpired = 70001;
inline constexpr int kUserSigInvalid = 70003;
inline constexpr int kSdkAppIdMismatch = 70013;
inline constexpr int kAccountNotFound = 70107;
inline constexpr int kMessageNotFound = 6019;
inline constexpr int kConversationNotFound = 6020;
inline constexpr int kReceiverNotEnabled = 20003; // C2C receiver has no chat account
inline constexpr int kTextTooLong = 80002;
inline constexpr int kFileNotFound = 6021;
inline constexpr int kNotGroupMember = 10007;
inline constexpr int kGroupNotFound = 10010;
inline constexpr int kGroupIdInUse = 10021;
inline constexpr int kRecallTimeLimitC2c = 20016;
inline constexpr int kRecallTimeLimitGroup = 10031;
inline constexpr int kRecallNotRecallable = 10032; // already recalled, or a notice
inline constexpr int kRecallNotSender = 10033;
inline constexpr int kNoReadReceipt = 10034; // the message asked for no receipts
inline constexpr int kScriptedFailure = 6999; // what a script answers when it names no code

} // namespace ImSdkCode

// The largest text the service accepts, in UTF-8 bytes.
inline constexpr int kImSdkMaxTextBytes = 12 * 1024;
// How long after sending a message may be recalled by its sender (exactly 120 s still may).
inline constexpr int kImSdkRecallLimitSeconds = 120;
// Put in a text message's at-user list to mention everyone in the group.
inline constexpr char kImSdkAtAllUserId[] = "__at_all__";

enum class ImSdkLoginStatusCode { LoggedIn = 1, LoggingIn = 2, LoggedOut = 3 };

enum class ImSdkConversationType { C2c = 1, Group = 2 };

enum class ImSdkMessageStatus { Sending = 1, SendSucc = 2, SendFail = 3, Deleted = 4, Imported = 5, LocalRevoked = 6 };

enum class ImSdkElemType {
    None = 0,
    Text = 1,
    Custom = 2,
    Image = 3,
    Sound = 4,
    Video = 5,
    File = 6,
    Location = 7,
    Face = 8,
    GroupTips = 9,
    Merger = 10,
    GroupReport = 11,
};

enum class ImSdkImageType { Origin = 0, Thumb = 1, Large = 2 };

enum class ImSdkHistoryType { LocalOlder = 1, CloudOlder = 2 };

enum class ImSdkReceiveOpt { ReceiveAndNotify = 0, NotReceive = 1, ReceiveNoNotify = 2 };

enum class ImSdkUserStatusType { Unknown = 0, Online = 1, Offline = 2, UnLoggedIn = 3 };

enum class ImSdkGroupAtType { AtMe = 1, AtAll = 2, AtAllAndMe = 3 };

enum class ImSdkGroupMemberRole { Member = 1, Admin = 2, Owner = 3 };

enum class ImSdkReadMemberFilter { Read = 0, Unread = 1 };

// Tips types of a group-tips element, and the change flag of a group-information change.
enum class ImSdkGroupTipsType { Join = 1, Invite = 2, Quit = 3, Kicked = 4, SetAdmin = 5, CancelAdmin = 6, GroupInfoChange = 7 };
inline constexpr int kImSdkGroupChangeOwner = 5;
