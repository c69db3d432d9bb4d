/*
 * Words how long a group's QR code stays valid, measured from the given now.
 */
#include "viewmodels/messages/chat_group_invite_expiry.h"

#include <chrono>

QString chatGroupInviteExpiryText(const std::optional<Instant> &expiresAt, const Instant &now)
{
    if (!expiresAt)
        return QStringLiteral("二维码有效期以服务端校验为准");
    const std::chrono::microseconds left = *expiresAt - now;
    if (left <= std::chrono::microseconds::zero())
        return QStringLiteral("该二维码已过期");
    constexpr qint64 kMinutesPerDay = 1440;
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(left).count();
    // Adding 1439 before the integer division rounds up: 1440 minutes give 1 day, 1500 give 2939 /
    // 1440 = 2.
    const qint64 days = (minutes + kMinutesPerDay - 1) / kMinutesPerDay;
    return QStringLiteral("该二维码%1天内（%2前）有效")
        .arg(days)
        .arg(expiresAt->toLocalDateTime().toString(QStringLiteral("M月d日")));
}
