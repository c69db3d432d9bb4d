#pragma once

#include "api/client/companion_request_guard.h"
#include "api/client/request_policy.h"

// Companion paths wait for the guard before anything else can fail or be sent; a GET of the companion-relative
// "/status" passes unchecked. The guard's failure reaches the caller as it is. Without a guard requests pass.
class CompanionRequestPolicy final : public RequestPolicy {
public:
    explicit CompanionRequestPolicy(CompanionRequestGuard guard);

    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override;
    QCoro::Task<void> beforeSend(RequestExchange &exchange) const override;
    [[nodiscard]] bool passesFailuresUnchanged() const override { return true; }

private:
    CompanionRequestGuard m_guard;
};
