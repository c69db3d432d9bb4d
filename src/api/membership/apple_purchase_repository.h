#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// The server's answer for one delivered store transaction: whether it holds the transaction durably and whether
// the client may finish it in the store.
struct AppleDeliveryAcknowledgement final {
    QString transactionId;
    QString productId;
    bool durable = false;
    bool finishAllowed = false;

    // "transaction_id" and "product_id" non-blank texts, "durable" and "finish_allowed" booleans; otherwise the
    // invalidResponse ApiException "会员支付数据暂时无法读取，请重试".
    [[nodiscard]] static AppleDeliveryAcknowledgement decode(const Json &data);
};

// The App Store endpoints of the purchase server that only the App Store channel calls. Every call is one
// request; failures are the network client's ApiExceptions.
class ApplePurchaseRepository final {
public:
    explicit ApplePurchaseRepository(std::shared_ptr<NetworkClient> client);

    // POST "/payments/apple/v3/delivery" {"signed_transaction", "intent_id" when given}; no idempotency key.
    [[nodiscard]] QCoro::Task<AppleDeliveryAcknowledgement> deliverTransaction(
        QString signedTransaction, std::optional<QString> intentId) const;
    // POST "/payments/apple/v3/subscription-sync" without a body; the reply's data is not read.
    [[nodiscard]] QCoro::Task<void> synchronizeSubscription() const;
    // POST ".../intents/<intent>/begin" {"attempt_id"}, under "/windowed" for the fixed payment window.
    [[nodiscard]] QCoro::Task<void> beginAttempt(QString intentId, QString attemptId, bool windowed) const;
    // POST "/payments/apple/v3/windowed/intents/<intent>/transaction-links" {"operation_id", "attempt_id",
    // "transaction_id"} with "Idempotency-Key" = the operation id; the reply's data, which must be an object.
    [[nodiscard]] QCoro::Task<Json> linkTransaction(
        QString intentId, QString operationId, QString attemptId, QString transactionId) const;
    // POST "/payments/apple/v3/intents/<intent>/cancelled" {"attempt_id"}.
    [[nodiscard]] QCoro::Task<void> cancelUnstartedAttempt(QString intentId, QString attemptId) const;
    // POST "/payments/apple/v3/windowed/intents/<intent>/attempt-outcomes" {"attempt_id", "outcome"}.
    [[nodiscard]] QCoro::Task<void> recordWindowedAttemptOutcome(QString intentId, QString attemptId, QString outcome) const;

private:
    std::shared_ptr<NetworkClient> m_client;
};
