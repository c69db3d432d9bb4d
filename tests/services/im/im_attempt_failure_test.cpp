/*
 * Checks how ImAttemptFailure::judge turns a caught exception into a verdict: retry, stop or
 * quiet, along with a phase, an optional code, the exception to pass on and an optional terminal
 * failure. One test runs a table of failures with the second argument true, for the current
 * attempt; the other passes false and expects quiet. Both judge against kPhases and read the
 * passed-on exception back through passedOnText.
 */
#include "services/im/im_attempt_failure.h"

#include "api/client/api_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The order counts, as the table shows: chat failures take the first phase, API failures the
// second and other exceptions the third. The fourth text replaces the message of such other
// exceptions.
const ImAttemptFailure::Phases kPhases { QStringLiteral("login"), QStringLiteral("session"),
    QStringLiteral("login_unknown"), QStringLiteral("登录失败"), ImFailureKind::Unknown };

// Rethrowing is how the type behind an exception_ptr is found, so the pointer must be set:
// rethrowing a null one is undefined behaviour.
QString passedOnText(const std::exception_ptr &passedOn)
{
    try {
        std::rethrow_exception(passedOn);
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (const ApiException &failure) {
        return failure.message();
    } catch (...) {
    }
    // A foreign exception passed on unchanged ends here, and since no case expects this text, the
    // comparison fails.
    return QStringLiteral("<other>");
}

TEST(ImAttemptFailureTest, EachFailureOfTheCurrentAttemptIsRetriedOrEndsRecoveryUnderItsPhase)
{
    using Next = ImAttemptFailure::Next;
    struct Case {
        const char *name;
        std::exception_ptr failure;
        Next next;
        QString phase;
        // Empty when the failure brings no code, as with the connection error and the
        // std::runtime_error.
        std::optional<qint64> code;
        QString passedOn;
        // Empty means the verdict must carry no terminal failure, which goes with every retry case
        // here.
        std::optional<ImFailureKind> terminalKind;
    };
    // API failures split by type: a connection error is retried, while unauthorized (401) and
    // business (40302) stop recovery and surface as AccountRejected.
    const Case cases[] = {
        { "a transient chat failure", std::make_exception_ptr(ImClientException(QStringLiteral("网络不稳定"), 6014, ImFailureKind::Transient)),
            Next::retry, QStringLiteral("login"), 6014, QStringLiteral("网络不稳定"), std::nullopt },
        { "an expired chat credential", std::make_exception_ptr(ImClientException(QStringLiteral("凭证过期"), 70001, ImFailureKind::CredentialExpired)),
            Next::retry, QStringLiteral("login"), 70001, QStringLiteral("凭证过期"), std::nullopt },
        { "a rejected chat account", std::make_exception_ptr(ImClientException(QStringLiteral("账号异常"), 70003, ImFailureKind::AccountRejected)),
            Next::stop, QStringLiteral("login"), 70003, QStringLiteral("账号异常"), ImFailureKind::AccountRejected },
        { "a failed ticket request", std::make_exception_ptr(ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败"))),
            Next::retry, QStringLiteral("session"), std::nullopt, QStringLiteral("网络连接失败"), std::nullopt },
        { "a signed-out ticket request", std::make_exception_ptr(ApiException(ApiExceptionType::unauthorized, QStringLiteral("请重新登录"), 401)),
            Next::stop, QStringLiteral("session"), 401, QStringLiteral("请重新登录"), ImFailureKind::AccountRejected },
        { "a refused ticket", std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("暂无聊天权限"), 40302)),
            Next::stop, QStringLiteral("session"), 40302, QStringLiteral("暂无聊天权限"), ImFailureKind::AccountRejected },
        { "an unexpected failure", std::make_exception_ptr(std::runtime_error("boom")),
            Next::retry, QStringLiteral("login_unknown"), std::nullopt, QStringLiteral("登录失败"), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImAttemptFailure::Verdict verdict = ImAttemptFailure::judge(c.failure, true, kPhases);
        EXPECT_EQ(verdict.next, c.next);
        EXPECT_EQ(verdict.phase, c.phase);
        EXPECT_EQ(verdict.code, c.code);
        // An ASSERT, because passedOnText below may not be given a null pointer.
        ASSERT_TRUE(verdict.passedOn);
        EXPECT_EQ(passedOnText(verdict.passedOn), c.passedOn);
        // Also an ASSERT, since the next check dereferences verdict.terminal when a kind is
        // expected.
        ASSERT_EQ(verdict.terminal.has_value(), c.terminalKind.has_value());
        if (c.terminalKind)
            EXPECT_EQ(verdict.terminal->kind(), *c.terminalKind);
    }
}

TEST(ImAttemptFailureTest, AStaleAttemptEndsQuietlyButNeverPassesOnAForeignMessage)
{
    // With false, even a transient failure that would otherwise be retried gives quiet and nothing
    // to pass on.
    const auto chat = ImAttemptFailure::judge(
        std::make_exception_ptr(ImClientException(QStringLiteral("x"), 1, ImFailureKind::Transient)), false, kPhases);
    EXPECT_EQ(chat.next, ImAttemptFailure::Next::quiet);
    EXPECT_FALSE(chat.passedOn);
    const auto api = ImAttemptFailure::judge(
        std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("x"))), false, kPhases);
    EXPECT_EQ(api.next, ImAttemptFailure::Next::quiet);
    EXPECT_FALSE(api.passedOn);
    // An unexpected exception still yields something to pass on, but with the fallback text of
    // kPhases in place of "boom".
    const auto other = ImAttemptFailure::judge(std::make_exception_ptr(std::runtime_error("boom")), false, kPhases);
    EXPECT_EQ(other.next, ImAttemptFailure::Next::quiet);
    EXPECT_EQ(passedOnText(other.passedOn), QStringLiteral("登录失败"));
}

} // namespace
