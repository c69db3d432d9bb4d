/*
 * Turns a reason into a chat state error. The error carries only the text, not the reason, so
 * isFriendWriteDeferral has to recognise C2cDeferred by its message.
 */
#include "services/im/im_preference_sync_errors.h"

namespace ImPreferenceSyncErrors {

QString messageOf(ImPreferenceSyncReason reason)
{
    switch (reason) {
    case ImPreferenceSyncReason::ContextChanged:
        return QStringLiteral("通知偏好同步的账号上下文已变化");
    case ImPreferenceSyncReason::NotConnected:
        return QStringLiteral("IM 尚未连接，通知偏好等待同步");
    case ImPreferenceSyncReason::TooManyPages:
        return QStringLiteral("通知偏好列表超过单次同步上限，尚未全部同步");
    case ImPreferenceSyncReason::IncompleteList:
        return QStringLiteral("通知偏好列表未完整读取，等待重试");
    case ImPreferenceSyncReason::PinContextChanged:
        return QStringLiteral("置顶设置的账号或会话上下文已变化");
    case ImPreferenceSyncReason::PinStatesMissing:
        return QStringLiteral("会话列表尚未读取，置顶设置等待同步");
    case ImPreferenceSyncReason::C2cDeferred:
        return QStringLiteral("好友提醒设置已保存，等待同步");
    }
    // Reached only by a value outside the enum, as each named reason returns above.
    return QStringLiteral("通知偏好同步的账号上下文已变化");
}

ClientError failure(ImPreferenceSyncReason reason)
{
    return ClientError::chatShown(ClientError::Kind::State, messageOf(reason));
}

bool isFriendWriteDeferral(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so no error is answered first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &chatState) {
        // The other reasons share this domain and kind, so C2cDeferred's text must stay different
        // from theirs.
        return chatState.is(ClientError::Domain::Chat, ClientError::Kind::State)
            && chatState.message() == messageOf(ImPreferenceSyncReason::C2cDeferred);
    } catch (...) {
        return false;
    }
}

} // namespace ImPreferenceSyncErrors
