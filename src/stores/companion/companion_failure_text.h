#pragma once

#include <QString>

#include <exception>

// What every companion screen says of a failed read or command: the server's message of an API failure, the
// channel text for a payment or withdrawal channel that is down (business code 50304), and one fixed text for
// anything else.
[[nodiscard]] QString companionFailureText(const std::exception_ptr &error);

inline constexpr char16_t kCompanionChannelUnavailable[] = u"支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。";
inline constexpr char16_t kCompanionFailureFallback[] = u"暂时无法完成操作，请刷新状态后重试";
