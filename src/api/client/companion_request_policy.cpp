/*
 * Runs the guard before a companion request is sent; an exception from the guard leaves beforeSend
 * unchanged.
 */
#include "api/client/companion_request_policy.h"

#include "api/companion/companion_paths.h"

CompanionRequestPolicy::CompanionRequestPolicy(CompanionRequestGuard guard)
    : m_guard(std::move(guard))
{
}

bool CompanionRequestPolicy::appliesTo(const RequestExchange &exchange) const
{
    if (!m_guard || !isCompanionPath(exchange.path))
        return false;
    // The guard waits for a companion status, so the GET that reads it goes without the guard;
    // other methods on "/status" are still guarded.
    const bool statusRead = exchange.method.toUpper() == QLatin1String("GET")
        && companionRelativePath(exchange.path) == QStringLiteral("/status");
    return !statusRead;
}

QCoro::Task<void> CompanionRequestPolicy::beforeSend(RequestExchange &exchange) const
{
    const auto guard = m_guard;
    auto guarding = guard(exchange.path, exchange.method);
    co_await std::move(guarding);
}
