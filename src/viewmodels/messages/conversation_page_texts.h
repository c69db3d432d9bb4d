/*
 * Holds the fixed Chinese wording that the conversation page shows in toasts, notices and dialogs.
 * The constants are inline, so the whole program shares one object for each, and the namespace is
 * opened twice to set recall and pins apart. Most are complete sentences, but a few are pieces to
 * be joined with a number, a time or a code, and their spaces and line breaks matter.
 */
#pragma once

#include <QString>

// The user-facing texts of the conversation screen's loading, scope checks and history.
namespace ConversationPageTexts {
// Asks the user to enter the chat again, while the next text asks for a new login.
inline const QString kSessionChanged = QStringLiteral("登录状态已变化，请重新进入聊天");
inline const QString kSessionExpired = QStringLiteral("登录状态已失效，请重新登录");
inline const QString kGroupDissolved = QStringLiteral("群聊已解散，无法继续查看或发送消息");
inline const QString kGroupLeft = QStringLiteral("你已不在该群聊，无法继续查看或发送消息");
// Describes a temporary state and invites a retry, unlike the text below for a private chat that
// has ended.
inline const QString kGuardNotSynced = QStringLiteral("私聊权限尚未同步，请稍后重试");
inline const QString kC2cEnded = QStringLiteral("该私聊已结束，无法继续查看或发送消息");
inline const QString kGroupEntryIncomplete = QStringLiteral("群聊入口信息不完整，请从社群详情重新进入");
inline const QString kGroupUnavailable = QStringLiteral("群聊暂不可进入，请稍后重试");
inline const QString kRefreshFailed = QStringLiteral("聊天内容刷新失败，请稍后重试");
inline const QString kServiceFailed = QStringLiteral("聊天服务连接失败，请稍后重试");
inline const QString kHistoryStalled = QStringLiteral("历史消息分页未推进，请重试");
inline const QString kOfflineReadOnly = QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送");
inline const QString kDefaultGroupTitle = QStringLiteral("群聊");
inline const QString kDefaultC2cTitle = QStringLiteral("私信");
// The leading space separates the text from the count placed before it: 5 gives "5 条新消息".
inline const QString kNewMessagesSuffix = QStringLiteral(" 条新消息");
// Sending and received files.
inline const QString kSendOffline = QStringLiteral("聊天尚未连接，请联网后发送，输入内容已保留");
// Unlike the text above, it makes no promise that typed input was kept.
inline const QString kMediaSendOffline = QStringLiteral("聊天尚未连接，请联网后发送");
inline const QString kC2cSendEnded = QStringLiteral("该私聊已结束，无法继续发送消息");
inline const QString kSendNetworkFailed = QStringLiteral("网络异常，消息未发送，请稍后重试");
inline const QString kNotFriendNotice = QStringLiteral("您不是对方好友，请添加后重试！");
inline const QString kGroupSendSessionChanged = QStringLiteral("登录状态已变化");
inline const QString kGroupSendSettingsUnknown = QStringLiteral("无法确认群消息设置，消息未发送，请稍后重试");
// Says that success was not confirmed, not that sending failed, so the user checks before sending
// again.
inline const QString kSendUnconfirmed = QStringLiteral("消息发送未成功确认，请检查后重试");
inline const QString kFailureModeration = QStringLiteral("这条消息未通过内容审核，请调整内容后重新发送。");
inline const QString kFailureUnknown = QStringLiteral("暂时无法获取具体失败原因。");
// Starts with a blank line and ends in a full-width colon, ready to stand between a failure reason
// and its code.
inline const QString kFailureCodePrefix = QStringLiteral("\n\n错误码：");
inline const QString kUnnamedAttachment = QStringLiteral("附件");
inline const QString kSavePreparing = QStringLiteral("正在准备下载…");
inline const QString kSaved = QStringLiteral("已保存");
inline const QString kSaveFailed = QStringLiteral("保存失败，请检查网络及保存权限后重试");
inline const QString kOpenFailed = QStringLiteral("文件暂时无法打开，请稍后重试");

// Group context, read members and sender profiles.
inline const QString kGroupRefreshFailed = QStringLiteral("群聊资料刷新失败，请稍后重试");
inline const QString kReadCountsUnavailable = QStringLiteral("当前无法更新群消息人数");
inline const QString kReadCountsInvalid = QStringLiteral("未取得有效群消息人数");
inline const QString kProfileUnavailable = QStringLiteral("暂时无法查看该用户的个人主页");
inline const QString kProfileLoadFailed = QStringLiteral("个人主页加载失败，请稍后重试");

// The page frame: restriction reasons, the offline notice, settings entries and media hand-over.
inline const QString kRetryConnection = QStringLiteral("重试连接");
inline const QString kGroupDissolvedNoSend = QStringLiteral("群聊已解散，无法发送消息");
inline const QString kGroupDisabledNoSend = QStringLiteral("群聊已停用，无法发送消息");
inline const QString kGroupLeftNoSend = QStringLiteral("你已不在该群聊，无法发送消息");
// Ends in a space because the end time of the mute is appended.
inline const QString kMutedUntilPrefix = QStringLiteral("你已被禁言至 ");
// Same wording as kC2cSendEnded; a change to one does not reach the other.
inline const QString kC2cEndedNoSend = QStringLiteral("该私聊已结束，无法继续发送消息");
inline const QString kSlowSendLine = QStringLiteral("发送耗时较长，仍在等待处理结果，请勿重复发送");
inline const QString kSettingsC2cEnded = QStringLiteral("该私聊已结束，无法打开聊天设置");
inline const QString kFriendSettingsUnavailable = QStringLiteral("暂时无法获取该好友的聊天设置");
inline const QString kGroupSettingsIncomplete = QStringLiteral("群聊入口信息不完整，无法打开设置");
inline const QString kAcknowledge = QStringLiteral("知道了");
// Same wording as kMediaSendOffline, kept as a separate constant.
inline const QString kMediaOffline = QStringLiteral("聊天尚未连接，请联网后发送");

// Voice playback, the message menu and chat links.
inline const QString kVoiceStopRecordingFirst = QStringLiteral("请先结束录音");
// Shown for ImVoiceUnavailableException only. It sends the user back to the sender, since a retry
// would not help.
inline const QString kVoiceFileDamaged = QStringLiteral("该语音文件已损坏，请发送方重新录制");
// Covers the remaining playback failures, where a later try may work.
inline const QString kVoiceUnavailableNow = QStringLiteral("语音暂时无法播放，请稍后重试");
inline const QString kMessageCopied = QStringLiteral("已复制");
inline const QString kMessageCopyFailed = QStringLiteral("复制失败，请重试");
inline const QString kReplyRecalled = QStringLiteral("消息已撤回，无法回复");
// Limits the deletion to this device, so the user does not take it for a recall.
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

// Recall and group message pins.
namespace ConversationPageTexts {
// The outcome is unknown here, so the user is asked to refresh; the next text is for a recall that
// failed.
inline const QString kRecallUnconfirmed = QStringLiteral("撤回结果暂未确认，请稍后刷新聊天记录");
inline const QString kRecallFailed = QStringLiteral("撤回消息失败，请稍后重试");
inline const QString kRecallExpired = QStringLiteral("已超过消息可撤回时间");
// Appears when the recall arrives while toggleMessagePin is still fetching the pins; a message
// already known as recalled is refused earlier without a text.
inline const QString kPinRecalled = QStringLiteral("消息已撤回，无法置顶");
// The 10 is written out, while the check uses GroupMessagePinState::kMaxItems, so both have to
// change together.
inline const QString kPinLimit = QStringLiteral("置顶消息已达 10 条，请先取消其他置顶");
// Shown after a version conflict, once a refresh of the pins has been tried.
inline const QString kPinConflict = QStringLiteral("置顶状态已更新，请重试");
inline const QString kPinned = QStringLiteral("消息已置顶");
inline const QString kUnpinned = QStringLiteral("已取消置顶");
inline const QString kUnpinnedAll = QStringLiteral("已取消全部置顶");
// This text and the two unpin failures below are fallbacks; an ApiException shows its own message
// instead.
inline const QString kPinFailed = QStringLiteral("置顶操作失败，请稍后重试");
inline const QString kUnpinFailed = QStringLiteral("取消置顶失败，请稍后重试");
inline const QString kUnpinAllFailed = QStringLiteral("取消全部置顶失败，请稍后重试");
// Used when a pin lacks an id or a positive sequence, or when the loaded messages do not contain
// it.
inline const QString kPinUnavailable = QStringLiteral("该置顶消息已不可查看");
inline const QString kPinLoadFailed = QStringLiteral("置顶消息加载失败，请稍后重试");
inline const QString kUnpinAllTitle = QStringLiteral("取消全部置顶？");
// The placeholder has to survive any rewording, as arg() fills it: 3 pins give "将取消当前 3 条置顶消息。"
inline const QString kUnpinAllMessage = QStringLiteral("将取消当前 %1 条置顶消息。"); // %1: the pin count
} // namespace ConversationPageTexts
