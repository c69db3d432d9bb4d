#pragma once

#include <QString>

// The user texts of the messages page, its chats list and its rows.
namespace MessagesPageTexts {

inline const QString kChatsTab = QStringLiteral("聊天");
inline const QString kFriendsTab = QStringLiteral("好友");
inline const QString kCreateTooltip = QStringLiteral("新建");
inline const QString kCreateScan = QStringLiteral("扫一扫");
inline const QString kCreateAddFriend = QStringLiteral("添加朋友");
inline const QString kCreateGroup = QStringLiteral("发起群聊");

inline const QString kSearchHint = QStringLiteral("搜索聊天");
inline const QString kClearSearch = QStringLiteral("清除搜索");
inline const QString kRefresh = QStringLiteral("刷新");

inline const QString kAnnouncementsTitle = QStringLiteral("MaroVane 官方公告");
inline const QString kAnnouncementsSubtitle = QStringLiteral("查看平台公告、活动与创作者招募信息");
inline const QString kSystemTitle = QStringLiteral("系统消息");
inline const QString kSystemSubtitle = QStringLiteral("您有新的系统通知");

inline const QString kLoadFailedPrefix = QStringLiteral("会话列表加载失败：");
inline const QString kLoadFailed = QStringLiteral("会话列表加载失败，请重试");
inline const QString kReconnect = QStringLiteral("重新连接");
inline const QString kEmptyTitle = QStringLiteral("还没有聊天消息");
inline const QString kEmptyText = QStringLiteral("关注创作者、加入社群或添加好友后，在这里开始聊天。");
inline const QString kSearchEmptyTitle = QStringLiteral("未找到相关聊天");
inline const QString kSearchEmptyText = QStringLiteral("可搜索聊天名称或最近一条消息");
inline const QString kRemarkRefreshFailed = QStringLiteral("好友备注刷新失败，请稍后重试");

inline const QString kNoMessage = QStringLiteral("暂无新消息");
inline const QString kMention = QStringLiteral("@你");
inline const QString kYesterday = QStringLiteral("昨天");
inline const QString kFallbackCharacter = QStringLiteral("聊");
inline const QString kDelete = QStringLiteral("删除");
inline const QString kDeleteFailed = QStringLiteral("删除会话失败，请稍后重试");
inline const QString kGroupGone = QStringLiteral("该群聊已不在你的有效群列表中");
inline const QString kGroupOpenFailed = QStringLiteral("群聊信息加载失败，请稍后重试");
inline const QString kUpdatingFriend = QStringLiteral("正在更新好友资料…");
inline const QString kNetworkFailed = QStringLiteral("网络异常，请稍后重试");
inline const QString kNoLongerFriends = QStringLiteral("你们已不是好友，暂无法查看资料");
inline const QString kFriendSyncing = QStringLiteral("好友关系正在同步，请稍后重试");

// "查看" + title + "的个人资料": the accessible name of a C2C avatar.
[[nodiscard]] inline QString avatarProfileLabel(const QString &title)
{
    return QStringLiteral("查看") + title + QStringLiteral("的个人资料");
}

} // namespace MessagesPageTexts
