#pragma once

#include "models/im/im_client_exception.h"

// The synchroniser's own failures. Each carries the Chinese text the settings screens may show; C2cDeferred
// ("a friend write was postponed") never schedules a retry of the full sync.
class ImPreferenceSyncException final : public ImClientException {
public:
    enum class Reason {
        ContextChanged, // "通知偏好同步的账号上下文已变化"
        NotConnected, // "IM 尚未连接，通知偏好等待同步"
        TooManyPages, // "通知偏好列表超过单次同步上限，尚未全部同步"
        IncompleteList, // "通知偏好列表未完整读取，等待重试"
        PinContextChanged, // "置顶设置的账号或会话上下文已变化"
        PinStatesMissing, // "会话列表尚未读取，置顶设置等待同步"
        C2cDeferred, // "好友提醒设置已保存，等待同步"
    };

    explicit ImPreferenceSyncException(Reason reason);

    [[nodiscard]] Reason reason() const { return m_reason; }
    [[nodiscard]] static QString messageOf(Reason reason);

private:
    Reason m_reason;
};
