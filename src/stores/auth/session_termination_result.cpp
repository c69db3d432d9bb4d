/*
 * Condenses the outcome of a sign-out into one local verdict and a notice for the user, with the
 * server's answer judged first.
 */
#include "stores/auth/session_termination_result.h"

bool SessionTerminationResult::isCompleteLocally() const
{
    // A time-out, recorded as unknown, counts as not done.
    return businessCachesCleared && sessionCleared && imDisconnected && pushCleanup == SessionCleanupStatus::confirmed
        && notificationCleanup == SessionCleanupStatus::confirmed;
}

std::optional<QString> SessionTerminationResult::noticeMessage() const
{
    const bool local = isCompleteLocally();
    if (!serverConfirmed) {
        if (!local)
            return QStringLiteral("已退出本机，请联网后重试");
        return QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备");
    }
    if (!local)
        return QStringLiteral("账号已退出");
    return std::nullopt;
}
