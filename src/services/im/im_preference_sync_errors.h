#pragma once

#include "utils/client_error.h"

#include <exception>

// Why the notification preference synchroniser stopped a job.
enum class ImPreferenceSyncReason {
    ContextChanged, // "通知偏好同步的账号上下文已变化"
    NotConnected, // "IM 尚未连接，通知偏好等待同步"
    TooManyPages, // "通知偏好列表超过单次同步上限，尚未全部同步"
    IncompleteList, // "通知偏好列表未完整读取，等待重试"
    PinContextChanged, // "置顶设置的账号或会话上下文已变化"
    PinStatesMissing, // "会话列表尚未读取，置顶设置等待同步"
    C2cDeferred, // "好友提醒设置已保存，等待同步"
};

// The synchroniser's own failures: chat state errors carrying the Chinese text the settings screens may show.
// C2cDeferred ("a friend write was postponed") never schedules a retry of the full sync.
namespace ImPreferenceSyncErrors {

[[nodiscard]] QString messageOf(ImPreferenceSyncReason reason);
[[nodiscard]] ClientError failure(ImPreferenceSyncReason reason);
// Whether error is the C2cDeferred failure.
[[nodiscard]] bool isFriendWriteDeferral(const std::exception_ptr &error);

} // namespace ImPreferenceSyncErrors
