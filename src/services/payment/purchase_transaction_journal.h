#pragma once

#include "services/payment/purchase_journal.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class SecureStore;

// Which purchase intent, attempt and order one App Store transaction belongs to. Kept in the secure store
// from the moment the store answered until the server confirmed the link.
struct PurchaseTransactionLink final {
    PurchaseJournalScope scope; // not stored in the link: given when the list is read
    QString operationId; // a UUID v4 made when the link was created; the idempotency key of its confirmation
    QString intentId;
    QString attemptId;
    QString orderId;
    QString transactionId;
    QString productId;

    // Equal scopes and all six texts equal.
    [[nodiscard]] bool matches(const PurchaseTransactionLink &other) const;

    // "operation_id", "intent_id", "attempt_id", "order_id", "transaction_id", "product_id", in this order.
    [[nodiscard]] Json toJson() const;
    // Each member a text that is not blank after trimming; otherwise the invalidResponse ApiException
    // "会员支付数据暂时无法读取，请重试".
    [[nodiscard]] static PurchaseTransactionLink decode(const Json &value, const PurchaseJournalScope &scope);
};

// The secure-store key of a scope's links: "membership_transaction_links_v1_" and the purchase journal's scope key.
[[nodiscard]] QString purchaseTransactionLinkStorageKey(const PurchaseJournalScope &scope);

// The transaction links of each scope, one stored list per scope of the purchase journal. Operations on one
// scope run one after another in call order, across all instances; a store failure reaches the caller, and a
// damaged value fails every operation (nothing repairs or deletes it). The key is never deleted.
class SecurePurchaseTransactionJournal final {
public:
    explicit SecurePurchaseTransactionJournal(std::shared_ptr<SecureStore> store);

    // The scope's links in the order they were added; empty when nothing is stored.
    [[nodiscard]] QCoro::Task<QList<PurchaseTransactionLink>> read(PurchaseJournalScope scope) const;
    // Adds the link to its scope's list; nothing when an identical link is there. Fails with the state error
    // "Transaction association changed" when the list holds another link for the same transaction.
    [[nodiscard]] QCoro::Task<void> write(PurchaseTransactionLink link) const;
    // Rewrites the scope's list without the links that match this one (also when none does).
    [[nodiscard]] QCoro::Task<void> remove(PurchaseTransactionLink link) const;

    // Keys with operations still queued or running, across all instances.
    [[nodiscard]] static int busyKeyCount();

private:
    std::shared_ptr<SecureStore> m_store;
};
