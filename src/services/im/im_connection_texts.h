/*
 * Supplies the fixed Chinese messages for chat connection failures, one function per text, so that
 * callers share the same wording.
 */
#pragma once

#include <QString>

// The chat connection's failure texts, shown to users unchanged.
namespace imConnectionTexts {

[[nodiscard]] inline QString sessionChanged()
{
    return QStringLiteral("登录会话已变更，请重新进入聊天");
}
[[nodiscard]] inline QString backToForeground()
{
    return QStringLiteral("请回到前台后重试");
}
[[nodiscard]] inline QString notRecovered()
{
    return QStringLiteral("聊天连接尚未恢复，请稍后重试");
}
[[nodiscard]] inline QString loginFailed()
{
    return QStringLiteral("连接聊天服务失败，请稍后重试");
}
[[nodiscard]] inline QString resetFailed()
{
    return QStringLiteral("聊天服务恢复失败，请稍后重试");
}
// Asks only for a later retry, while sessionChanged tells the user to enter the chat again.
[[nodiscard]] inline QString oldIdentityPending()
{
    return QStringLiteral("旧聊天身份尚未退出，请稍后重试");
}
[[nodiscard]] inline QString serviceUnavailable()
{
    return QStringLiteral("聊天服务暂不可用");
}

} // namespace imConnectionTexts
