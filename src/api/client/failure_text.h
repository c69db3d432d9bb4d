#pragma once

#include <QString>

#include <exception>

// The one mapping of a failure to the text a screen shows. The rules of a domain whose screens word failures their
// own way sit here beside the common ones, so every screen of that domain says the same.
enum class FailureTextDomain {
    // The message of an ApiException, of a chat failure that has one or of a user-facing ClientError; anything
    // else reads the caller's fallback, else kFailureFallback.
    common,
    // The companion service: an ApiException of business code 50304 (a payment or withdrawal channel that is
    // down) reads kCompanionChannelUnavailable, any other ApiException its own message, anything else
    // kCompanionFailureFallback.
    companion,
};

inline constexpr char16_t kFailureFallback[] = u"操作失败，请稍后重试";
inline constexpr char16_t kCompanionChannelUnavailable[] = u"支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。";
inline constexpr char16_t kCompanionFailureFallback[] = u"暂时无法完成操作，请刷新状态后重试";

// The text of the failure under the domain's rules; fallback replaces the common fixed text.
[[nodiscard]] QString failureText(
    const std::exception_ptr &error, FailureTextDomain domain = FailureTextDomain::common, const QString &fallback = {});
