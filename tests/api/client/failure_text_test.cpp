/*
 * Checks the text shown to the user for a failure, in the common domain and in the companion
 * domain. One table holds a failure of each kind with its expected texts, and the loop reads each
 * row four ways: with and without a caller's fallback in both domains.
 */
#include "api/client/api_exception.h"
#include "api/client/failure_text.h"
#include "models/im/im_client_exception.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One failure of each kind, read under the common rules and under the companion service's: the two only agree on
// an ordinary API failure.
TEST(FailureTextTest, EachDomainReadsEveryKindOfFailureByItsOwnRules)
{
    const QString fallback = QStringLiteral("保存失败");
    // The last argument of ClientError decides whether its text may be shown: with true the common
    // rules print it, with false they use the fallback. The companion rules show only the text of
    // an API failure, and code 50304 gets the fixed channel text even there. An empty
    // exception_ptr is valid input and reads like an unknown failure.
    const struct {
        const char *name;
        std::exception_ptr error;
        QString common;
        QString commonWithFallback;
        QString companion;
    } cases[] = {
        { "an API failure", std::make_exception_ptr(ApiException::business(40001, QStringLiteral("积分不足"), 200, std::nullopt)),
            QStringLiteral("积分不足"), QStringLiteral("积分不足"), QStringLiteral("积分不足") },
        { "a channel that is down",
            std::make_exception_ptr(ApiException::business(50304, QStringLiteral("渠道维护"), 200, std::nullopt)),
            QStringLiteral("渠道维护"), QStringLiteral("渠道维护"), QString::fromUtf16(kCompanionChannelUnavailable) },
        { "a user-facing client failure",
            std::make_exception_ptr(ClientError(ClientError::Domain::Companion, ClientError::Kind::State,
                QStringLiteral("请先选择日期"), true)),
            QStringLiteral("请先选择日期"), QStringLiteral("请先选择日期"), QString::fromUtf16(kCompanionFailureFallback) },
        { "an internal client failure",
            std::make_exception_ptr(ClientError(ClientError::Domain::Companion, ClientError::Kind::Format,
                QStringLiteral("bad record"), false)),
            QString::fromUtf16(kFailureFallback), fallback, QString::fromUtf16(kCompanionFailureFallback) },
        { "a chat failure", std::make_exception_ptr(ImClientException(QStringLiteral("消息发送失败"), 6014, ImFailureKind::Unknown)),
            QStringLiteral("消息发送失败"), QStringLiteral("消息发送失败"), QString::fromUtf16(kCompanionFailureFallback) },
        { "anything else", std::make_exception_ptr(std::runtime_error("disk")), QString::fromUtf16(kFailureFallback), fallback,
            QString::fromUtf16(kCompanionFailureFallback) },
        { "no failure", std::exception_ptr(), QString::fromUtf16(kFailureFallback), fallback,
            QString::fromUtf16(kCompanionFailureFallback) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText(c.error), c.common);
        // The caller's fallback replaces the default one only where the failure has no text of its
        // own to show.
        EXPECT_EQ(failureText(c.error, FailureTextDomain::common, fallback), c.commonWithFallback);
        EXPECT_EQ(failureText(c.error, FailureTextDomain::companion), c.companion);
        // The companion rules ignore the caller's fallback, so the expected text is the same as
        // without it.
        EXPECT_EQ(failureText(c.error, FailureTextDomain::companion, fallback), c.companion);
    }
}

} // namespace
