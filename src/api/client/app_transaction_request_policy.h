#pragma once

#include "api/client/app_transaction_loader.h"
#include "api/client/request_policy.h"

// The signed App Store statement on AppTransactionPaths' paths, as header "X-Apple-App-Transaction" beside the
// caller's headers; without a loader such a request fails with the business ApiException
// "Apple 支付环境暂不可用，请稍后重试" and nothing is sent. A caller's onAppleDisplayEnvironment receives the
// statement's display environment (none without a statement) once the envelope was accepted.
class AppTransactionRequestPolicy final : public RequestPolicy {
public:
    // membershipReads also attaches the statement to membership and bookmark reads.
    AppTransactionRequestPolicy(AppTransactionLoader loader, bool membershipReads);

    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override;
    QCoro::Task<void> beforeSend(RequestExchange &exchange) const override;
    void afterReceive(RequestExchange &exchange, const ReceivedReply &reply) const override;

private:
    AppTransactionLoader m_loader;
    bool m_membershipReads = false;
};
