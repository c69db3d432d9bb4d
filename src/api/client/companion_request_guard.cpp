/*
 * Builds the guards that let a companion request pass or make it fail. The working guard starts
 * the session watch, awaits the status and then tests both; the refusing one fails without reading
 * a status.
 */
#include "api/client/companion_request_guard.h"

#include "api/companion/companion_paths.h"
#include "api/companion/companion_status.h"

namespace {

ApiException unavailable()
{
    return ApiException(ApiExceptionType::business, QStringLiteral("当前服务暂不可用，请刷新后重试"));
}

QCoro::Task<void> guardRequest(std::function<QCoro::Task<CompanionStatus>()> readStatus,
    SessionContinuity sessionContinuity, QString path, QString method)
{
    const auto unchanged = sessionContinuity ? sessionContinuity() : std::function<bool()>();
    if (!unchanged || !readStatus)
        throw unavailable();
    const CompanionStatus status = co_await readStatus();
    // The session is tested after the await, so a status read under one session cannot admit a
    // request under the next.
    if (!unchanged() || !allowsCompanionRequest(status, path, method))
        throw unavailable();
}

QCoro::Task<void> refuse()
{
    throw unavailable();
    // Never reached, but it makes this function a coroutine, so the exception travels in the
    // returned task and surfaces when that is awaited.
    co_return;
}

} // namespace

CompanionRequestGuard makeCompanionRequestGuard(
    std::function<QCoro::Task<CompanionStatus>()> readStatus, SessionContinuity sessionContinuity)
{
    // Not a coroutine: the work runs in guardRequest's own frame, which owns copies of everything it needs.
    return [readStatus = std::move(readStatus), sessionContinuity = std::move(sessionContinuity)](
               const QString &path, const QString &method) {
        return guardRequest(readStatus, sessionContinuity, path, method);
    };
}

CompanionRequestGuard refusingCompanionRequestGuard()
{
    return [](const QString &, const QString &) { return refuse(); };
}
