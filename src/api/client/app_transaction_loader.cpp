/*
 * Wraps a statement load in a session check: the watch starts, the load runs, and its result is
 * passed on only if the watch still holds.
 */
#include "api/client/app_transaction_loader.h"

#include "api/payment/apple_environment_proof.h"
#include "api/payment/apple_environment_proof_loader.h"

namespace {

QCoro::Task<QString> loadStatement(SessionContinuity sessionContinuity, std::function<QCoro::Task<QString>()> load)
{
    // Taken before the load starts, so that a change at any point during it is noticed. Without a
    // continuity the predicate stays empty and the loaded statement is refused below.
    const auto unchanged = sessionContinuity ? sessionContinuity() : std::function<bool()>();
    // Kept in a named task: GCC 12 destroys temporaries under co_await too early.
    QCoro::Task<QString> reading = load();
    QString statement = co_await std::move(reading);
    if (!unchanged || !unchanged())
        throw ApiException(ApiExceptionType::cancelled, QStringLiteral("登录状态已变化，请重试"));
    co_return statement;
}

} // namespace

AppTransactionLoader makeAppTransactionLoader(
    SessionContinuity sessionContinuity, std::function<QCoro::Task<QString>()> load)
{
    if (!load)
        load = [] { return AppleEnvironmentProof::load(); };
    return [sessionContinuity = std::move(sessionContinuity), load = std::move(load)]() {
        return loadStatement(sessionContinuity, load);
    };
}
