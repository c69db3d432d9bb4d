#pragma once

#include "api/membership/membership_purchase_repository.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SecureStore;

// Whose purchase journal a record belongs to: one account on one server.
class PurchaseJournalScope final {
public:
    PurchaseJournalScope(QString accountId, QString environment, QString base);
    // The scope of this build's session: the user id (empty when signed out), "prod", and the API base URL
    // followed by "|prod".
    [[nodiscard]] static PurchaseJournalScope forSession(const std::optional<QString> &userId, const QString &apiBaseUrl);

    [[nodiscard]] const QString &accountId() const { return m_accountId; }
    [[nodiscard]] const QString &environment() const { return m_environment; }
    [[nodiscard]] const QString &base() const { return m_base; }
    // URL-safe Base64, padded, of the compact JSON array [environment, base, account id].
    [[nodiscard]] const QString &key() const { return m_key; }

    friend bool operator==(const PurchaseJournalScope &a, const PurchaseJournalScope &b) { return a.m_key == b.m_key; }

private:
    QString m_accountId;
    QString m_environment;
    QString m_base;
    QString m_key;
};
[[nodiscard]] size_t qHash(const PurchaseJournalScope &scope, size_t seed = 0);

// The secure-store key of a scope's journal: "membership_purchase_v1_" and the scope key.
[[nodiscard]] QString purchaseJournalStorageKey(const PurchaseJournalScope &scope);

// Throws the invalidResponse ApiException "会员支付数据暂时无法读取，请重试" unless the stored value is an object
// whose "version" is 1 and whose "scope" is the scope's key (the first members of every journal's value).
void requireStoredJournalHeader(const Json &value, const PurchaseJournalScope &scope);

// The stages the journal itself reads; the coordinator writes others too.
namespace PurchaseJournalStage {
inline constexpr char kReadyToLaunch[] = "ready_to_launch";
inline constexpr char kLaunchPreparing[] = "launch_preparing";
inline constexpr char kLaunchRequested[] = "launch_requested";
inline constexpr char kCancellationPending[] = "cancellation_pending";
inline constexpr char kTerminal[] = "terminal";
// A restore's stages, in order.
inline constexpr char kRestoreRegistering[] = "restore_registering";
inline constexpr char kRestoreRegistered[] = "restore_registered";
inline constexpr char kRestoreRequested[] = "restore_requested";
inline constexpr char kRestoreEnumerated[] = "restore_enumerated";
} // namespace PurchaseJournalStage

// The single original purchase or restore under way in one scope, and how far it got.
struct PurchaseJournalRecord final {
    PurchaseJournalScope scope;
    PurchaseCommand command;
    QString stage;
    std::optional<QString> orderId;
    std::optional<QString> intentId;
    std::optional<QString> launchOperationId;
    std::optional<QString> attemptId;
    std::optional<QString> launchConfirmationRevision;
    std::optional<QString> cancellationReason; // the block code of a known cancellation
    std::optional<QString> applePendingAttemptId;

    // Values given replace the fields; none keeps them. clearLaunchAttempt empties the five launch fields
    // whatever is given for them.
    struct Changes {
        std::optional<QString> stage;
        std::optional<QString> orderId;
        std::optional<QString> intentId;
        std::optional<QString> launchOperationId;
        std::optional<QString> attemptId;
        std::optional<QString> launchConfirmationRevision;
        std::optional<QString> cancellationReason;
        std::optional<QString> applePendingAttemptId;
        bool clearLaunchAttempt = false;
    };
    [[nodiscard]] PurchaseJournalRecord copy(const Changes &changes) const;

    [[nodiscard]] bool unresolved() const { return stage != QLatin1String(PurchaseJournalStage::kTerminal); }
    // Same operation id, attempt, intent and order (none equals none).
    [[nodiscard]] bool sameLaunchAs(const PurchaseJournalRecord &other) const;

    // The stored object: "version" 1, "scope", "operation_id", "payload", "stage", the five ids (null when
    // none), then "cancellation_reason" and "apple_pending_attempt_id" only when present.
    [[nodiscard]] Json toJson() const;
    // Any broken rule is the invalidResponse ApiException "会员支付数据暂时无法读取，请重试".
    [[nodiscard]] static PurchaseJournalRecord decode(const Json &value, const PurchaseJournalScope &scope);
};

// Remembers, per scope, the original purchase or restore under way. Every operation reads and writes one
// scope's key in turn with the other operations on that key; a failure of the store reaches the caller and
// leaves the stored value as it was. Nothing is ever deleted.
class PurchaseJournal {
public:
    virtual ~PurchaseJournal() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<PurchaseJournalRecord>> read(PurchaseJournalScope scope) = 0;
    // Stores the record unless a known cancellation of the same launch is stored and the record is not
    // terminal; gives back the record stored.
    [[nodiscard]] virtual QCoro::Task<PurchaseJournalRecord> writePreservingCancellation(PurchaseJournalRecord record) = 0;
    // Turns the stored record into a known cancellation when it is still this launch, requested.
    [[nodiscard]] virtual QCoro::Task<void> recordKnownCancellation(PurchaseJournalRecord record, QString reason) = 0;
    // Stores the record only when no unresolved original is stored; whether it did.
    [[nodiscard]] virtual QCoro::Task<bool> adoptOriginalIfAvailable(PurchaseJournalRecord record) = 0;

protected:
    PurchaseJournal() = default;
};

// The journal in the operating system's secure store. The per-key queues are shared by every instance.
class SecurePurchaseJournal final : public PurchaseJournal {
public:
    explicit SecurePurchaseJournal(std::shared_ptr<SecureStore> store);

    [[nodiscard]] QCoro::Task<std::optional<PurchaseJournalRecord>> read(PurchaseJournalScope scope) override;
    [[nodiscard]] QCoro::Task<PurchaseJournalRecord> writePreservingCancellation(PurchaseJournalRecord record) override;
    [[nodiscard]] QCoro::Task<void> recordKnownCancellation(PurchaseJournalRecord record, QString reason) override;
    [[nodiscard]] QCoro::Task<bool> adoptOriginalIfAvailable(PurchaseJournalRecord record) override;

    // Keys with operations still queued or running, across all instances.
    [[nodiscard]] static int busyKeyCount();

private:
    std::shared_ptr<SecureStore> m_store;
};
