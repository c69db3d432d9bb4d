#include "api/client/app_transaction_loader.h"

#include "payment/apple_environment_proof.h"

namespace {

QCoro::Task<QString> loadStatement(SessionContinuity sessionContinuity, std::function<QCoro::Task<QString>()> load)
{
    const auto unchanged = sessionContinuity ? sessionContinuity() : std::function<bool()>();
    QString statement = co_await (load ? load() : AppleEnvironmentProof::load());
    if (!unchanged || !unchanged())
        throw ApiException(ApiExceptionType::cancelled, QStringLiteral("登录状态已变化，请重试"));
    co_return statement;
}

} // namespace

AppTransactionLoader makeAppTransactionLoader(
    SessionContinuity sessionContinuity, std::function<QCoro::Task<QString>()> load)
{
    return [sessionContinuity = std::move(sessionContinuity), load = std::move(load)]() {
        return loadStatement(sessionContinuity, load);
    };
}
