/*
 * Keeps the conversation page's wording in one place, as inline constants that the including
 * sources share. Some are whole sentences to show as they are, others are fragments to be joined
 * with a value and carry the space they need. They are QString objects and not plain literals, so
 * the initializer of a global in another source should not count on them being ready.
 */
#pragma once

#include <QString>

// The user-facing texts of the conversation screen's loading, scope checks and history.
namespace ConversationPageTexts {
// Asks the user to enter the chat again: the group check throws it when the login read after the
// fetch differs from the one before. The next text asks for a new login instead.
inline const QString kSessionChanged = QStringLiteral("登录状态已变化，请重新进入聊天");
inline const QString kSessionExpired = QStringLiteral("登录状态已失效，请重新登录");
// accessEndText() picks between this text and the next by the dissolved flag of the recorded
// access end.
inline const QString kGroupDissolved = QStringLiteral("群聊已解散，无法继续查看或发送消息");
inline const QString kGroupLeft = QStringLiteral("你已不在该群聊，无法继续查看或发送消息");
inline const QString kGuardNotSynced = QStringLiteral("私聊权限尚未同步，请稍后重试");
inline const QString kC2cEnded = QStringLiteral("该私聊已结束，无法继续查看或发送消息");
// Thrown when the route's group id is missing or below 1, so trying again from the same entry
// would not help.
inline const QString kGroupEntryIncomplete = QStringLiteral("群聊入口信息不完整，请从社群详情重新进入");
// The fallback for a failed group check with no recorded end, when no more exact reason is known.
inline const QString kGroupUnavailable = QStringLiteral("群聊暂不可进入，请稍后重试");
inline const QString kRefreshFailed = QStringLiteral("聊天内容刷新失败，请稍后重试");
inline const QString kServiceFailed = QStringLiteral("聊天服务连接失败，请稍后重试");
inline const QString kHistoryStalled = QStringLiteral("历史消息分页未推进，请重试");
inline const QString kOfflineReadOnly = QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送");
inline const QString kDefaultGroupTitle = QStringLiteral("群聊");
inline const QString kDefaultC2cTitle = QStringLiteral("私信");
// Starts with a space because a number goes before it: 3 gives "3 条新消息".
inline const QString kNewMessagesSuffix = QStringLiteral(" 条新消息");

// The page frame: restriction reasons, the offline notice, settings entries and media hand-over.
inline const QString kRetryConnection = QStringLiteral("重试连接");
// The NoSend texts rule out sending alone, whereas kGroupDissolved and kGroupLeft rule out viewing
// too.
inline const QString kGroupDissolvedNoSend = QStringLiteral("群聊已解散，无法发送消息");
inline const QString kGroupDisabledNoSend = QStringLiteral("群聊已停用，无法发送消息");
inline const QString kGroupLeftNoSend = QStringLiteral("你已不在该群聊，无法发送消息");
// Ends with a space, since the end time of the mute is to follow.
inline const QString kMutedUntilPrefix = QStringLiteral("你已被禁言至 ");
inline const QString kC2cEndedNoSend = QStringLiteral("该私聊已结束，无法继续发送消息");
inline const QString kSlowSendLine = QStringLiteral("发送耗时较长，仍在等待处理结果，请勿重复发送");
inline const QString kSettingsC2cEnded = QStringLiteral("该私聊已结束，无法打开聊天设置");
inline const QString kFriendSettingsUnavailable = QStringLiteral("暂时无法获取该好友的聊天设置");
inline const QString kGroupSettingsIncomplete = QStringLiteral("群聊入口信息不完整，无法打开设置");
// showSendFailureDialog() spells out the same words as its own literal, so a change here does not
// reach that dialog.
inline const QString kAcknowledge = QStringLiteral("知道了");
inline const QString kMediaOffline = QStringLiteral("聊天尚未连接，请联网后发送");

// Voice playback, the message menu and chat links.
inline const QString kVoiceStopRecordingFirst = QStringLiteral("请先结束录音");
inline const QString kVoiceFileDamaged = QStringLiteral("该语音文件已损坏，请发送方重新录制");
inline const QString kVoiceUnavailableNow = QStringLiteral("语音暂时无法播放，请稍后重试");
inline const QString kMessageCopied = QStringLiteral("已复制");
inline const QString kMessageCopyFailed = QStringLiteral("复制失败，请重试");
inline const QString kReplyRecalled = QStringLiteral("消息已撤回，无法回复");
inline const QString kDeletedFromDevice = QStringLiteral("已从本机删除");
inline const QString kDeleteFailed = QStringLiteral("删除消息失败，请稍后重试");
inline const QString kReportTitle = QStringLiteral("举报消息");
inline const QString kReportFiled = QStringLiteral("举报已提交，平台会尽快处理");
inline const QString kQuotedRecalled = QStringLiteral("原消息已撤回");
inline const QString kQuotedNotLoaded = QStringLiteral("原消息暂未加载");
inline const QString kChatLinkCopied = QStringLiteral("链接已复制");
inline const QString kShareLoadOffline = QStringLiteral("分享加载失败，请检查网络后重试");
inline const QString kShareLoadFailed = QStringLiteral("分享暂时无法打开，请稍后重试");
inline const QString kShareUnsupported = QStringLiteral("该分享暂不支持打开");
} // namespace ConversationPageTexts
