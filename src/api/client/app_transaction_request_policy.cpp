/*
 * Loads the statement before a matching request goes out and, after the reply, derives the display
 * environment from that same statement. beforeSend leaves it in the exchange's notes under this
 * policy's address and afterReceive picks it up there, so the policy holds no state per request.
 */
#include "api/client/app_transaction_request_policy.h"

#include "api/client/api_exception.h"
#include "api/client/app_transaction_paths.h"
#include "api/payment/apple_environment_proof.h"

AppTransactionRequestPolicy::AppTransactionRequestPolicy(AppTransactionLoader loader, bool membershipReads)
    : m_loader(std::move(loader))
    , m_membershipReads(membershipReads)
{
}

bool AppTransactionRequestPolicy::appliesTo(const RequestExchange &exchange) const
{
    // A caller's environment callback brings the policy in even on a path that needs no statement;
    // beforeSend then returns early and no note is written.
    return exchange.args.onAppleDisplayEnvironment
        || AppTransactionPaths::needsStatement(exchange.path, m_membershipReads);
}

QCoro::Task<void> AppTransactionRequestPolicy::beforeSend(RequestExchange &exchange) const
{
    if (!AppTransactionPaths::needsStatement(exchange.path, m_membershipReads))
        co_return;
    if (!m_loader)
        throw ApiException(ApiExceptionType::business, QStringLiteral("Apple 支付环境暂不可用，请稍后重试"));
    // The local copy keeps the callable alive while the load is suspended.
    const auto loader = m_loader;
    auto loading = loader();
    const QString statement = co_await std::move(loading);
    exchange.args.options.headers.set(QStringLiteral("X-Apple-App-Transaction"), statement);
    exchange.notes.insert(this, statement);
}

void AppTransactionRequestPolicy::afterReceive(RequestExchange &exchange, const ReceivedReply &reply) const
{
    const auto &onEnvironment = exchange.args.onAppleDisplayEnvironment;
    if (!reply.data || !onEnvironment)
        return;
    const auto note = exchange.notes.constFind(this);
    const std::optional<QString> statement
        = note == exchange.notes.cend() ? std::nullopt : std::optional<QString>(note->toString());
    onEnvironment(AppleEnvironmentProof::displayEnvironment(statement));
}
