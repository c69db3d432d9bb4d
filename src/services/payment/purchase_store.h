#pragma once

#include "api/membership/membership_purchase_operation.h"
#include "api/membership/membership_purchase_order.h"
#include "platform/session/session_identity.h"
#include "providers/state_holder.h"
#include "services/payment/purchase_flow.h"
#include "services/payment/purchase_journal.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class MembershipPurchaseRepository;
class PurchaseChannelAdapter;

// The session a purchase store belongs to: the session identity, the environment, the API base URL and the
// channel ("prod" here). Any change makes the engine's later steps no-ops.
struct PurchaseSessionScope final {
    SessionIdentity identity;
    QString environment;
    QString apiBaseUrl;
    QString channel;

    friend bool operator==(const PurchaseSessionScope &, const PurchaseSessionScope &) = default;
};

// What screens read of the purchase engine: the original purchase or restore of the journal scope, its order and
// the last reads, published after every visible change.
struct PurchaseSnapshot final {
    std::optional<PurchaseJournalRecord> record;
    std::optional<MembershipPurchaseOrder> order;
    bool orderFresh = false;
    std::optional<QString> orderReadId;
    bool orderReadDenied = false;
    std::exception_ptr orderReadError;
    std::exception_ptr queryError;
    std::optional<QString> pendingOperationId;
    std::optional<RestoreRecoveryReason> restoreRecoveryReason;
    std::optional<MembershipRestoreResult> restoreResult;
    qint64 privateEpoch = 0;
    PurchaseFlowPhase phase = PurchaseFlowPhase::idle;
    std::optional<QString> message;
    bool running = false;
    bool querying = false;
    std::optional<PurchaseLaunchAuthorization> launchAuthorization;
    std::optional<QString> observedOrderId;
};

// What the sections know of the original operation beside the snapshot, never published: whether the journal was
// read in this session, which stored write the server reported as missing, the restore waiting for its
// enumeration, the platform's last attempt outcome, a known cancellation not yet stored, and the order read's
// clock.
struct PurchaseOriginalFacts final {
    bool journalRead = false;
    bool intentNotFound = false;
    bool launchNotFound = false;
    bool restoreRetryable = false; // the server lost the restore while one of its stages was stored
    std::optional<QString> restoreOperationId; // registered, not yet enumerated
    std::optional<PurchaseAttemptOutcome> attemptOutcome;
    std::optional<QString> attemptOutcomeOperationId;
    std::optional<qint64> attemptOutcomeEpoch;
    std::optional<PurchaseJournalRecord> pendingCancellation;
    std::optional<qint64> pendingCancellationEpoch;
    std::optional<std::chrono::microseconds> orderReadStarted; // monotonic reading when the last good read was sent
    std::optional<QString> reachedTransitionKey;
};

// The one purchase store of a signed-in session: the working snapshot the engine's sections write and the
// snapshot it last published, the facts they share, the dependencies and the session checks. Every write is
// journaled before it is sent (persist). A section reads and writes only this store; after every wait it checks
// the session and the private epoch here and drops a stale continuation quietly.
class PurchaseStore final : public StateHolder<PurchaseSnapshot> {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<const PurchaseChannelAdapter> adapter;
        std::shared_ptr<PurchaseJournal> journal;
        std::shared_ptr<MembershipPurchaseRepository> repository;
        PurchaseJournalScope scope;
        PurchaseSessionScope sessionScope;
        std::function<PurchaseSessionScope()> currentSessionScope;
        std::function<QString()> newOperationId;
        std::function<bool()> purchaseEnabled;
    };

    PurchaseStore(Dependencies dependencies, Clock &clock);
    ~PurchaseStore() override;

    // Dependencies.
    [[nodiscard]] const PurchaseChannelAdapter &adapter() const { return *m_adapter; }
    [[nodiscard]] MembershipPurchaseRepository &repository() const { return *m_repository; }
    [[nodiscard]] PurchaseJournal &journal() const { return *m_journal; }
    [[nodiscard]] const PurchaseJournalScope &journalScope() const { return m_scope; }
    [[nodiscard]] Clock &clock() const { return *m_clock; }
    [[nodiscard]] QString newOperationId() const { return m_newOperationId(); }
    // The module's purchase switch; off without one.
    [[nodiscard]] bool purchaseEnabled() const { return m_purchaseEnabled && m_purchaseEnabled(); }

    // Session checks.
    [[nodiscard]] bool current() const;
    [[nodiscard]] bool isCurrentEpoch(qint64 epoch) const;
    void dispose() { m_disposed = true; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    // The working snapshot and facts the sections write; publish() makes the snapshot the state while current.
    [[nodiscard]] PurchaseSnapshot &working() { return m_s; }
    [[nodiscard]] const PurchaseSnapshot &working() const { return m_s; }
    [[nodiscard]] PurchaseOriginalFacts &facts() { return m_facts; }
    [[nodiscard]] const PurchaseOriginalFacts &facts() const { return m_facts; }
    void publish();

    // Writes the record to the journal; gives the record the journal stored, or none when nothing was written
    // (the store is no longer current). The record becomes the working one while the epoch holds.
    [[nodiscard]] QCoro::Task<std::optional<PurchaseJournalRecord>> persist(PurchaseJournalRecord record);

    // Answers over the working snapshot and the facts.
    [[nodiscard]] bool hasUnresolved() const;
    [[nodiscard]] bool windowedOriginal() const;
    [[nodiscard]] bool recoveryReady() const;
    // The time authorization expiries are compared with.
    [[nodiscard]] Instant authorizationNow() const;
    [[nodiscard]] std::chrono::microseconds sinceOrderRead() const;
    // Payment time left on the held windowed order: server deltas less the time since its read was sent.
    [[nodiscard]] std::optional<std::chrono::milliseconds> originalPaymentRemaining() const;
    [[nodiscard]] bool canRetryOriginal() const;
    [[nodiscard]] bool hasKnownCancellation() const;
    // The known cancellation of the held launch that could not be stored yet, while it still fits the record.
    [[nodiscard]] std::optional<PurchaseJournalRecord> cancellationAwaitingPersistence() const;
    [[nodiscard]] bool hasLaunchAuthorization() const;
    [[nodiscard]] bool hasApplePendingRequest() const;
    [[nodiscard]] bool hasConfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasUnconfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasUnmatchedPurchaseDelivery() const;
    [[nodiscard]] std::optional<PurchaseAttemptOutcome> lastAttemptOutcome() const;
    [[nodiscard]] bool canRefreshPendingPurchase() const;
    [[nodiscard]] bool canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const;
    [[nodiscard]] bool canContinueRestore() const;
    // The launch preparation command of the held record: its launch operation and confirmation revision.
    [[nodiscard]] PurchaseCommand launchPreparationCommand() const;
    // An apple_iap paid membership order the server opened for this client's own operation, unpaid and
    // untouched, with its confirmed CNY price.
    [[nodiscard]] static bool adoptableOrder(const MembershipPurchaseOrder &order);
    // The command's payload has "kind" "restore_apple".
    [[nodiscard]] static bool isRestoreCommand(const PurchaseCommand &command);

    // Clears the registered restore waiting for enumeration, the recovery reason and the restore result.
    void forgetRestoreProgress();
    // Forgets every private purchase fact of the session (what the store does to hide private state): the epoch
    // moves on, and the next action reads the journal again. The journal itself is kept.
    void forgetPrivateFacts();

private:
    std::shared_ptr<MembershipPurchaseRepository> m_repository;
    std::shared_ptr<PurchaseJournal> m_journal;
    std::shared_ptr<const PurchaseChannelAdapter> m_adapter;
    PurchaseJournalScope m_scope;
    PurchaseSessionScope m_sessionScope;
    std::function<PurchaseSessionScope()> m_currentSessionScope;
    std::function<QString()> m_newOperationId;
    Clock *m_clock;
    std::function<bool()> m_purchaseEnabled;
    PurchaseSnapshot m_s; // the working snapshot; state() is what was last published
    PurchaseOriginalFacts m_facts;
    bool m_disposed = false;
};
