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
    // The membership's purchase support: a membership access denial (isMembershipAccessDenial) reads
    // kMembershipSupportAccessDenied, then an ApiException of business code 50304 (support switched off)
    // kMembershipSupportClosed and one of HTTP status 409 kMembershipSupportChanged; anything else, an
    // ApiException's own message included, kMembershipSupportFailureFallback.
    membershipSupport,
};

inline constexpr char16_t kFailureFallback[] = u"操作失败，请稍后重试";
inline constexpr char16_t kCompanionChannelUnavailable[] = u"支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。";
inline constexpr char16_t kCompanionFailureFallback[] = u"暂时无法完成操作，请刷新状态后重试";
inline constexpr char16_t kMembershipSupportAccessDenied[] = u"当前无法访问这条购买支持记录，请重新确认身份";
inline constexpr char16_t kMembershipSupportClosed[] = u"购买支持暂未开放，问题尚未发送";
inline constexpr char16_t kMembershipSupportChanged[] = u"支持记录已更新，请查看当前状态后再提交";
inline constexpr char16_t kMembershipSupportFailureFallback[] = u"同步失败，请重试；已输入的说明仍保留";

// The text of the failure under the domain's rules; fallback replaces the common fixed text (the companion and
// membership support domains keep their own).
[[nodiscard]] QString failureText(
    const std::exception_ptr &error, FailureTextDomain domain = FailureTextDomain::common, const QString &fallback = {});
