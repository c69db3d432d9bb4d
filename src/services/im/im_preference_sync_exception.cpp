/*
 * Builds a chat client exception from a reason, with its text as the message, and keeps the reason
 * so that a catcher need not compare texts.
 */
#include "services/im/im_preference_sync_exception.h"

// messageOf runs while the base is being built, before m_reason is set; being static, it needs no
// member.
ImPreferenceSyncException::ImPreferenceSyncException(Reason reason)
    : ImClientException(messageOf(reason), std::nullopt, ImFailureKind::Unknown)
    , m_reason(reason)
{
}

QString ImPreferenceSyncException::messageOf(Reason reason)
{
    switch (reason) {
    case Reason::ContextChanged:
        return QStringLiteral("通知偏好同步的账号上下文已变化");
    case Reason::NotConnected:
        return QStringLiteral("IM 尚未连接，通知偏好等待同步");
    case Reason::TooManyPages:
        return QStringLiteral("通知偏好列表超过单次同步上限，尚未全部同步");
    case Reason::IncompleteList:
        return QStringLiteral("通知偏好列表未完整读取，等待重试");
    case Reason::PinContextChanged:
        return QStringLiteral("置顶设置的账号或会话上下文已变化");
    case Reason::PinStatesMissing:
        return QStringLiteral("会话列表尚未读取，置顶设置等待同步");
    case Reason::C2cDeferred:
        return QStringLiteral("好友提醒设置已保存，等待同步");
    }
    return QStringLiteral("通知偏好同步的账号上下文已变化");
}
