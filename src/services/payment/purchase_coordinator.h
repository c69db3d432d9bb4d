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
class ClockTimer;
class MembershipPurchaseRepository;
class PurchaseChannelAdapter;
class PurchaseChannelListening;
struct PurchaseChannelObservation;

// The session a coordinator belongs to: the session identity, the environment, the API base URL and the
// channel ("prod" here). Any change makes the coordinator's later steps no-ops.
struct PurchaseSessionScope final {
    SessionIdentity identity;
    QString environment;
    QString apiBaseUrl;
    QString channel;

    friend bool operator==(const PurchaseSessionScope &, const PurchaseSessionScope &) = default;
};

// What screens read of the coordinator, published after every visible change.
struct PurchaseCoordinatorState final {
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

// The purchase state machine of one signed-in session: owns the single original purchase or restore of its
// journal scope. Every write is journaled before it is sent, under its operation id as idempotency key; a
// reply that does not prove the outcome leaves the phase unknown and nothing is sent again by itself. After
// every wait it checks the session and its private epoch and drops a stale continuation quietly.
class PurchaseCoordinator final : public StateHolder<PurchaseCoordinatorState> {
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

    // The longest single wait of the order transition timer: what a QTimer holds (INT_MAX ms, about 24.8
    // days). A later transition is waited for in turns of at most this long.
    static constexpr std::chrono::milliseconds kLongestTransitionWait { 2'147'483'647 };

    explicit PurchaseCoordinator(Dependencies dependencies, Clock &clock);
    ~PurchaseCoordinator() override;

    // Starts a new purchase; the outcome is reported through the state.
    [[nodiscard]] QCoro::Task<void> purchase(PurchaseCommand command);
    // Re-reads one order.
    [[nodiscard]] QCoro::Task<void> refreshOrder(QString orderId);
    // Reads the journal once per session (its record, or none).
    [[nodiscard]] QCoro::Task<void> recover();

    // Observes one order: its transition time makes it re-read while `isVisible` answers true (none counts
    // as visible). Gives the token that stops this observation.
    quint64 startObserving(QString orderId, std::function<bool()> isVisible = {});
    // Stops the observation of the token, or whatever observation runs when none is given.
    void stopObserving(std::optional<quint64> token = std::nullopt);

    // Payment time left on the held windowed order: server deltas less the time since its read was sent.
    [[nodiscard]] std::optional<std::chrono::milliseconds> originalPaymentRemaining() const;
    [[nodiscard]] bool hasUnresolved() const;
    [[nodiscard]] bool windowedOriginal() const;
    [[nodiscard]] bool recoveryReady() const;
    [[nodiscard]] const PurchaseChannelAdapter &adapter() const { return *m_adapter; }

    void dispose();

    // ---- The original operation: recover, query, retry, continue, adopt and the pending re-check ----
    // The query of the original: the journal read first when it was not read in this session.
    [[nodiscard]] QCoro::Task<void> queryOriginal();
    // Repeats the stored write the server reported as missing, under its stored ids, or finishes a known
    // cancellation.
    [[nodiscard]] QCoro::Task<void> retryOriginal();
    // Continues payment of the original order; the argument answers whether the user's checkout
    // confirmation still holds.
    [[nodiscard]] QCoro::Task<void> continueOriginal(std::function<bool()> confirmationStillCurrent);
    // Makes an adoptable server order the local original; true when adopted and read fresh.
    [[nodiscard]] QCoro::Task<bool> adoptOriginalOrder(QString orderId);
    [[nodiscard]] bool canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const;
    // Re-checks a platform purchase that waits for approval.
    [[nodiscard]] QCoro::Task<void> refreshPendingPurchase();
    [[nodiscard]] bool canRetryOriginal() const;
    [[nodiscard]] bool hasKnownCancellation() const;
    [[nodiscard]] bool hasLaunchAuthorization() const;
    [[nodiscard]] bool hasApplePendingRequest() const;
    [[nodiscard]] bool hasConfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasUnconfirmedPurchaseDelivery() const;
    [[nodiscard]] bool hasUnmatchedPurchaseDelivery() const;
    [[nodiscard]] std::optional<PurchaseAttemptOutcome> lastAttemptOutcome() const;
    [[nodiscard]] bool canRefreshPendingPurchase() const;
    // An apple_iap paid membership order the server opened for this client's own operation, unpaid and
    // untouched, with its confirmed CNY price.
    [[nodiscard]] static bool adoptableOrder(const MembershipPurchaseOrder &order);
    // ---- end of the original operation ----
    // Restore, subscription management, observation and private state.
    // Registers a new restore (journaled first) and, once the server accepted it, has the channel enumerate it.
    [[nodiscard]] QCoro::Task<void> restore();
    // Enumerates the registered restore waiting for it (canContinueRestore).
    [[nodiscard]] QCoro::Task<void> continueRestore();
    [[nodiscard]] bool canContinueRestore() const;
    // Opens the platform's subscription management.
    [[nodiscard]] QCoro::Task<void> manage();
    // The observing screen gave a visibility callback and it answers true.
    [[nodiscard]] bool orderObservationVisible() const;
    // Forgets every private purchase fact of the session (after an access denial): every step in flight becomes
    // stale, and the next action reads the journal again. The journal itself is kept.
    void hidePrivateState();
    // The command's payload has "kind" "restore_apple".
    [[nodiscard]] static bool isRestoreCommand(const PurchaseCommand &command);

private:
    [[nodiscard]] bool current() const;
    [[nodiscard]] bool isCurrentEpoch(qint64 epoch) const;
    void notify();
    // Gives the record the journal stored, or none when nothing was written (the coordinator is no longer current).
    QCoro::Task<std::optional<PurchaseJournalRecord>> persist(PurchaseJournalRecord record);
    QCoro::Task<void> acceptOperation(PurchaseOperation operation);
    QCoro::Task<void> readOrder(QString orderId);
    QCoro::Task<void> readJournalOnce();
    QCoro::Task<void> mirrorOrder(MembershipPurchaseOrder order);
    void showOrderMessage(const MembershipPurchaseOrder &order);
    // The query of the original operation after the journal read (the original-operation steps).
    QCoro::Task<void> queryHeldOriginal();
    // An observation the channel reported (the observation steps).
    void onChannelObservation(const PurchaseChannelObservation &observation);

    void scheduleOrderTransition();
    void cancelOrderTransition();
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilOrderTransition() const;
    void onTransitionTimer();
    [[nodiscard]] std::chrono::microseconds sinceOrderRead() const;

    std::shared_ptr<MembershipPurchaseRepository> m_repository;
    std::shared_ptr<PurchaseJournal> m_journal;
    std::shared_ptr<const PurchaseChannelAdapter> m_adapter;
    PurchaseJournalScope m_scope;
    PurchaseSessionScope m_sessionScope;
    std::function<PurchaseSessionScope()> m_currentSessionScope;
    std::function<QString()> m_newOperationId;
    Clock *m_clock;
    std::function<bool()> m_purchaseEnabled;
    // ---- The original operation (private) ----
    struct LaunchAttempt;
    // The time authorization expiries are compared with.
    [[nodiscard]] Instant authorizationNow() const;
    QCoro::Task<void> queryHeldRecord(qint64 epoch);
    QCoro::Task<void> readLaunchPreparation(qint64 epoch);
    QCoro::Task<void> retryHeldWrite(qint64 epoch);
    QCoro::Task<void> continueSteps(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt);
    QCoro::Task<void> launchAuthorized(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt);
    QCoro::Task<void> handleLaunchFailure(qint64 epoch, std::exception_ptr failure, LaunchAttempt &attempt);
    QCoro::Task<void> handleLaunchBlock(qint64 epoch, QString code, LaunchAttempt &attempt);
    QCoro::Task<bool> adoptSteps(qint64 epoch, QString orderId);
    QCoro::Task<void> persistKnownCancellation(PurchaseJournalRecord record);
    QCoro::Task<void> completeKnownCancellation();
    [[nodiscard]] std::optional<PurchaseJournalRecord> cancellationAwaitingPersistence() const;
    [[nodiscard]] PurchaseCommand launchPreparationCommand() const;
    void showAccessDenied(const char *message);
    // A denial of a query or retry of the original: hidden, with its message (and reason for a restore).
    bool showOriginalDenied(const std::exception_ptr &failure, bool restore);
    bool m_launchNotFound = false;
    std::optional<PurchaseAttemptOutcome> m_attemptOutcome;
    std::optional<QString> m_attemptOutcomeOperationId;
    std::optional<qint64> m_attemptOutcomeEpoch;
    std::optional<PurchaseJournalRecord> m_pendingCancellation;
    std::optional<qint64> m_pendingCancellationEpoch;
    // ---- end of the original operation (private) ----

    std::unique_ptr<PurchaseChannelListening> m_subscription;
    PurchaseCoordinatorState m_s; // the working state; state() is what was last published
    bool m_disposed = false;
    bool m_journalRead = false;
    bool m_intentNotFound = false;
    std::unique_ptr<ClockTimer> m_transitionTimer;
    std::optional<QString> m_reachedTransitionKey;
    std::optional<QString> m_armedTransitionKey;
    std::optional<std::chrono::microseconds> m_orderReadStarted; // monotonic reading when the last good read was sent
    std::optional<quint64> m_observationToken;
    std::function<bool()> m_observationVisible;
    quint64 m_lastObservationToken = 0;

    // Restore, subscription management, observation and private state.
    friend class PurchaseCoordinatorRestoreTestAccess;
    // Where the original operation hands over to the restore steps, inside its busy flag and after its own
    // clearing. The query's restore case reads the restore operation back and checks it against the journal;
    // the retry's registers the stored restore command again (same operation id) and stops before the
    // enumeration. Their failures reach the caller, who shows an access denial itself and any other failure with
    // showRestoreQueryFailure or showRestoreRetryFailure.
    QCoro::Task<void> queryRestoreOriginal(qint64 epoch);
    QCoro::Task<void> retryRestoreRegistration(qint64 epoch);
    void showRestoreQueryFailure(std::exception_ptr error);
    void showRestoreRetryFailure(std::exception_ptr error);
    // The hiding of private state after an access denial of the original operation.
    void hideAfterAccessDenial();
    // Clears the registered restore waiting for enumeration, the recovery reason and the restore result.
    void forgetRestoreProgress();
    // Whether the enumeration may follow the registration reply.
    QCoro::Task<bool> acceptRestoreRegistration(MembershipRestoreResult result);
    QCoro::Task<void> enumerateRestore();
    QCoro::Task<void> storeRestoreStage(const char *stage);
    void showRestoreDenial();
    // An access denial hides private state; anything else leaves the restore unknown for this reason and text.
    void showRestoreFailure(const std::exception_ptr &error, RestoreRecoveryReason reason, const char *message);
    std::optional<QString> m_restoreOperationId; // registered, not yet enumerated
    bool m_restoreRetryable = false; // the server lost the restore while one of its stages was stored
};
