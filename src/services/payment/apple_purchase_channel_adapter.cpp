/*
 * Carries signed StoreKit transactions to the server and tells the controller when to read status
 * again. Live events wait in a queue that a single drain empties, while recovery passes work
 * through the transport's unfinished batch; both hand transactions to the same delivery object,
 * which calls back here to verify them. The work shares one State, which coroutines keep alive by
 * shared pointer, and steps that continue after a wait check current() again. Refresh, recovery
 * and observation start each keep a completer in State, so overlapping calls join the running work
 * instead of doubling it.
 */
#include "services/payment/apple_purchase_channel_adapter.h"

#include "api/membership/apple_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "async/ignoring_failure.h"
#include "services/payment/apple_purchase_channel_adapter_state.h"
#include "utils/client_error.h"

#include <QScopeGuard>
#include <QUuid>

#include <algorithm>

namespace steps = AppleChannelSteps;
using AdapterState = ApplePurchaseChannelAdapter::State;

namespace {

// One transaction id can arrive with different signed texts, so a version is identified by both
// parts.
AppleTextPair appleSignedVersionOf(const AppleSignedTransaction &transaction)
{
    return { transaction.transactionId, transaction.signedTransaction };
}

bool isSameAppleVersion(const std::optional<AppleSignedTransaction> &event, const AppleSignedTransaction &transaction)
{
    return event && event->transactionId == transaction.transactionId && event->signedTransaction == transaction.signedTransaction;
}

qsizetype queuedAppleIndexOf(const AdapterState &state, const QString &transactionId)
{
    const auto found = std::find_if(state.queue.cbegin(), state.queue.cend(),
        [&transactionId](const AppleSignedTransaction &queued) { return queued.transactionId == transactionId; });
    return found == state.queue.cend() ? -1 : found - state.queue.cbegin();
}

QCoro::Task<void> callAppleTransactionCallback(std::shared_ptr<AdapterState> state)
{
    // A missing callback counts as done and a throwing one is swallowed, so the loops that call
    // this still reach the point where they release their waiters.
    if (!state->transactionCallback)
        co_return;
    try {
        auto calling = state->transactionCallback();
        co_await std::move(calling);
    } catch (...) {
        // The controller reads again at its next trigger.
    }
}

QCoro::Task<void> runAppleDirectRefresh(std::shared_ptr<AdapterState> state, Completer<void> loop)
{
    do {
        // Cleared before the call, so a request made during it causes another round. Three
        // requests during one call still lead to a single further call.
        state->refreshAgain = false;
        auto calling = callAppleTransactionCallback(state);
        co_await std::move(calling);
    } while (state->current() && state->refreshAgain);
    // Cleared before completing, so that code resumed by the completion can start a new loop
    // instead of joining a finished one.
    state->directRefresh.reset();
    loop.complete();
}

void requestAppleDirectRefresh(const std::shared_ptr<AdapterState> &state)
{
    if (!state->current())
        return;
    state->refreshAgain = true;
    if (state->directRefresh)
        return;
    Completer<void> loop;
    // Stored before the loop starts, because the loop may finish without suspending and clear this
    // field itself; storing it afterwards would leave a finished loop looking busy.
    state->directRefresh = loop;
    fireAndForget(runAppleDirectRefresh(state, loop));
}

// Whether a status read is due for this durable acknowledgement: at most one for each signed version while the
// delivery holds its acknowledgement.
bool markAppleDurableRead(AdapterState &state, const AppleSignedTransaction &transaction)
{
    // Forgets versions whose acknowledgement the delivery has let go, which keeps this map no
    // larger than what the delivery holds and lets such a version be read again later.
    for (auto held = state.durableReads.begin(); held != state.durableReads.end();) {
        if (state.delivery->hasDurableAcknowledgement(held.value()))
            ++held;
        else
            held = state.durableReads.erase(held);
    }
    // Without a held acknowledgement there is nothing to remember the read by, so it counts as
    // due.
    if (!state.delivery->hasDurableAcknowledgement(transaction))
        return true;
    const AppleTextPair version = appleSignedVersionOf(transaction);
    if (state.durableReads.contains(version))
        return false;
    state.durableReads.insert(version, transaction);
    return true;
}

void requestAppleDurableRead(const std::shared_ptr<AdapterState> &state, const AppleSignedTransaction &transaction)
{
    if (!markAppleDurableRead(*state, transaction))
        return;
    // During a recovery pass the version is also noted there, so the pass can tell that a read for
    // it was already requested and skip its own callback.
    if (state->recoveryReads)
        state->recoveryReads->insert(appleSignedVersionOf(transaction));
    requestAppleDirectRefresh(state);
}

// The server acknowledged the transaction durably (told by the delivery, or found by the drain).
void appleDurableTransactionChanged(const std::shared_ptr<AdapterState> &state, const AppleSignedTransaction &transaction)
{
    if (!state->current())
        return;
    // The event now being delivered can be reported twice, by the delivery and by the drain. The
    // flag lets the first report through and also tells the drain that no closing refresh is
    // needed.
    if (isSameAppleVersion(state->currentEvent, transaction)) {
        if (!state->durableReadRequested) {
            state->durableReadRequested = true;
            requestAppleDurableRead(state, transaction);
        }
        return;
    }
    // A queued entry with other signed text is a different version and stays queued; an exact
    // match needs no delivery any more.
    const qsizetype queued = queuedAppleIndexOf(*state, transaction.transactionId);
    if (queued < 0 || state->queue.at(queued).signedTransaction != transaction.signedTransaction)
        return;
    state->queue.removeAt(queued);
    // Another version of the same transaction is being delivered right now. The read requested
    // below serves it too, so the drain is told not to add one when it ends.
    if (state->currentEvent && state->currentEvent->transactionId == transaction.transactionId)
        state->durableReadRequested = true;
    requestAppleDurableRead(state, transaction);
}

QCoro::Task<void> drainAppleTransactions(std::shared_ptr<AdapterState> state)
{
    // Set before the first suspension, so that events arriving meanwhile are queued for this drain
    // and do not start a second one.
    state->draining = true;
    while (state->current() && !state->queue.isEmpty()) {
        const AppleSignedTransaction event = state->queue.takeFirst();
        // Once taken from the queue, the event is known through this field alone; enqueueing
        // compares against it to drop repeats of the same version.
        state->currentEvent = event;
        state->durableReadRequested = false;
        try {
            auto delivering = state->delivery->deliver(event);
            // If the acknowledgement is already held when deliver() hands back its task, the read
            // is requested now and does not wait for the rest of the delivery.
            if (state->delivery->hasDurableAcknowledgement(event))
                appleDurableTransactionChanged(state, event);
            co_await std::move(delivering);
            // A delivery that ended without a durable read still changed something worth reading,
            // so it asks for a plain refresh.
            if (state->current() && !state->durableReadRequested)
                requestAppleDirectRefresh(state);
        } catch (...) {
            // Only this event ends; the transaction stays unfinished and the next recovery brings it back.
        }
        state->currentEvent.reset();
    }
    state->draining = false;
    if (!state->current()) {
        state->queue.clear();
    } else if (state->queueOverflow) {
        // Events turned away by the full queue were not kept, so a recovery reads the unfinished
        // batch instead. Passing true makes a run already in progress do another pass, as its
        // batch may be older than those events.
        state->queueOverflow = false;
        fireAndForget(ignoringFailure(steps::recover(state, true)));
    }
}

void enqueueAppleTransaction(const std::shared_ptr<AdapterState> &state, const AppleSignedTransaction &transaction)
{
    if (!state->current() || isSameAppleVersion(state->currentEvent, transaction))
        return;
    const qsizetype queued = queuedAppleIndexOf(*state, transaction.transactionId);
    // An acknowledged version needs no second delivery: its queued copy is dropped and at most a
    // status read remains.
    if (state->delivery->hasDurableAcknowledgement(transaction)) {
        if (queued >= 0 && state->queue.at(queued).signedTransaction == transaction.signedTransaction)
            state->queue.removeAt(queued);
        requestAppleDurableRead(state, transaction);
        return;
    }
    if (queued >= 0) {
        // Newer signed text takes the place of the old one and keeps its position, so the queue
        // holds one entry per transaction id.
        state->queue[queued] = transaction;
    } else if (state->queue.size() >= 128) {
        // Replacement is tried first, so a full queue still accepts a new version of a transaction
        // it holds. With 128 waiting, a further id is not stored and just sets the flag that the
        // drain looks at when it ends.
        state->queueOverflow = true;
        return;
    } else {
        state->queue.append(transaction);
    }
    if (!state->draining)
        fireAndForget(drainAppleTransactions(state));
}

QCoro::Task<AppleDeliveryAcknowledgement> verifyAppleTransaction(std::shared_ptr<AdapterState> state, AppleSignedTransaction transaction)
{
    if (!state->current())
        std::rethrow_exception(steps::sessionChanged());
    // The intent id is copied out before the request suspends, since the map may change meanwhile
    // and invalidate the iterator. A transaction without a recorded launch is sent without one.
    const auto intent = state->launchIntents.constFind(transaction.transactionId);
    std::optional<QString> intentId;
    if (intent != state->launchIntents.cend())
        intentId = *intent;
    auto sending = state->with.repository->deliverTransaction(transaction.signedTransaction, intentId);
    AppleDeliveryAcknowledgement acknowledgement = co_await std::move(sending);
    // The pair is recorded when the reply is durable and names the transaction and product that
    // were sent. The caller gets the acknowledgement either way.
    if (state->current() && acknowledgement.durable && acknowledgement.transactionId == transaction.transactionId
        && acknowledgement.productId == transaction.productId)
        state->durableVerified.insert({ transaction.transactionId, transaction.productId });
    co_return acknowledgement;
}

QCoro::Task<void> appleRecoveryPass(std::shared_ptr<AdapterState> state)
{
    auto reading = state->with.transport->unfinishedBatch();
    const AppleTransactionBatch batch = co_await std::move(reading);
    if (!state->current())
        co_return;
    // Collects the versions read while this batch is handled. It is created after the batch
    // arrives, and the guard removes it on each way out, including exceptions.
    state->recoveryReads.emplace();
    const auto dropReads = qScopeGuard([&state] { state->recoveryReads.reset(); });
    for (const AppleSignedTransaction &transaction : batch.transactions) {
        if (!state->current())
            co_return;
        // One failed delivery must not keep the rest of the batch from being tried, so its failure
        // is dropped here.
        auto delivering = ignoringFailure(state->delivery->deliver(transaction));
        co_await std::move(delivering);
    }
    auto associating = steps::recoverAssociations(state);
    co_await std::move(associating);
    // An empty batch without unverified transactions gives the controller nothing new to read.
    if (!state->current() || (batch.transactions.isEmpty() && batch.unverifiedCount == 0))
        co_return;
    // The callback can be skipped when a read was requested for each version in the batch. With
    // two transactions and one read noted the pass still calls it, as it does with an unverified
    // one, which has no version to look up.
    const bool allRead = batch.unverifiedCount == 0
        && std::all_of(batch.transactions.cbegin(), batch.transactions.cend(), [&state](const AppleSignedTransaction &transaction) {
               return state->recoveryReads->contains(appleSignedVersionOf(transaction));
           });
    if (allRead) {
        // Waits for the refresh already running, so that callers of the recovery resume after the
        // controller's read and not before it.
        if (state->directRefresh) {
            auto waiting = state->directRefresh->future();
            co_await std::move(waiting);
        }
        co_return;
    }
    // Marks the versions as read so that a later event for one of them does not ask again. The
    // results are ignored because the single call below covers the whole batch.
    for (const AppleSignedTransaction &transaction : batch.transactions)
        (void)markAppleDurableRead(*state, transaction);
    auto calling = callAppleTransactionCallback(state);
    co_await std::move(calling);
}

QCoro::Task<void> runAppleRecovery(std::shared_ptr<AdapterState> state, Completer<void> run)
{
    std::exception_ptr failure;
    do {
        // Both are reset per pass: a change reported during the pass sets the flag again, and the
        // outcome handed to waiters is that of the last pass. A failed pass followed by a good one
        // completes normally.
        state->recoverAgain = false;
        failure = nullptr;
        try {
            auto passing = appleRecoveryPass(state);
            co_await std::move(passing);
        } catch (...) {
            failure = std::current_exception();
        }
    } while (state->current() && state->recoverAgain);
    // Cleared before waiters are released, so a recovery they ask for starts a new run.
    state->recovery.reset();
    if (failure)
        run.fail(failure);
    else
        run.complete();
}

QCoro::Task<void> startAppleObservation(std::shared_ptr<AdapterState> state, Completer<void> start)
{
    // State holds the transport, so strong captures in these callbacks could tie the two into a
    // cycle that is not freed.
    const std::weak_ptr<AdapterState> weak = state;
    std::exception_ptr failure;
    try {
        auto observing = state->with.transport->observe(
            [weak]() -> QCoro::Task<void> {
                // This notice names no transaction, so it asks for a recovery that reads the whole
                // unfinished batch.
                if (const auto live = weak.lock())
                    co_await ignoringFailure(steps::recover(live, true));
            },
            [weak]() -> QCoro::Task<void> {
                const auto live = weak.lock();
                if (live && live->current() && live->storefrontCallback)
                    live->storefrontCallback();
                co_return;
            },
            [weak](AppleSignedTransaction transaction) -> QCoro::Task<void> {
                if (const auto live = weak.lock())
                    enqueueAppleTransaction(live, transaction);
                co_return;
            });
        co_await std::move(observing);
        // Observation that came up after the session ended is reported to waiters as a failure,
        // and observing stays false.
        if (!state->current())
            std::rethrow_exception(steps::sessionChanged());
        state->observing = true;
    } catch (...) {
        state->observing = false;
        failure = std::current_exception();
    }
    // Cleared on success and failure alike; after a failure the next ensureObservation() can
    // therefore try again.
    state->observationStart.reset();
    if (failure)
        start.fail(failure);
    else
        start.complete();
}

// Ties a listener's registration to the lifetime of this object: destroying it removes the
// listener. The weak pointer lets it outlive the adapter, in which case there is nothing left to
// remove.
class AppleChannelListening final : public PurchaseChannelListening {
public:
    AppleChannelListening(std::weak_ptr<AdapterState> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id)
    {
    }
    ~AppleChannelListening() override
    {
        if (const auto state = m_state.lock())
            state->listeners.remove(m_id);
    }

private:
    std::weak_ptr<AdapterState> m_state;
    quint64 m_id;
};

} // namespace

std::exception_ptr AppleChannelSteps::sessionChanged()
{
    return std::make_exception_ptr(
        ClientError(ClientError::Domain::Membership, ClientError::Kind::State, QStringLiteral("Session changed"), false));
}

QCoro::Task<void> AppleChannelSteps::ensureObservation(std::shared_ptr<State> state)
{
    if (!state->current())
        std::rethrow_exception(sessionChanged());
    if (state->observing)
        co_return;
    // Callers that arrive during a start share its outcome, including its failure.
    if (state->observationStart) {
        auto joining = state->observationStart->future();
        co_await std::move(joining);
        co_return;
    }
    Completer<void> start;
    state->observationStart = start;
    fireAndForget(startAppleObservation(state, start));
    // The future comes from the local completer, because the field in State may already be cleared
    // if the start finished at once.
    auto waiting = start.future();
    co_await std::move(waiting);
}

QCoro::Task<void> AppleChannelSteps::recover(std::shared_ptr<State> state, bool transactionChanged)
{
    if (!state->current())
        co_return;
    // A running pass may have read its batch before this change, so the flag asks for one more.
    // With no run in progress the first pass clears it, and a single pass is made.
    if (transactionChanged)
        state->recoverAgain = true;
    if (!state->recovery) {
        Completer<void> run;
        state->recovery = run;
        fireAndForget(runAppleRecovery(state, run));
        auto waiting = run.future();
        co_await std::move(waiting);
        co_return;
    }
    auto joining = state->recovery->future();
    co_await std::move(joining);
}

void AppleChannelSteps::emitObservation(const std::shared_ptr<State> &state, const PurchaseChannelObservation &observation)
{
    // Works on a copy, so a listener may register or drop listeners while being called. One
    // dropped midway still receives this observation.
    const QList<ApplePurchaseChannelAdapter::ObservationListener> listeners = state->listeners.values();
    for (const auto &listener : listeners)
        listener(observation);
}

ApplePurchaseChannelAdapter::ApplePurchaseChannelAdapter(Collaborators collaborators)
    : m_state(std::make_shared<State>(std::move(collaborators)))
{
    if (!m_state->with.newOperationId)
        m_state->with.newOperationId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    // State owns the delivery, so the delivery's hooks hold State weakly; once State is gone they
    // answer not current, fail with a changed session or do nothing.
    const std::weak_ptr<State> weak = m_state;
    // Captured on its own, so that the finish hook does not need State.
    const std::shared_ptr<AppleStoreKitTransport> transport = m_state->with.transport;
    m_state->delivery = std::make_unique<AppleTransactionDelivery>(
        [weak] {
            const auto state = weak.lock();
            return state && state->current();
        },
        [weak](AppleSignedTransaction transaction) -> QCoro::Task<AppleDeliveryAcknowledgement> {
            const auto state = weak.lock();
            if (!state)
                std::rethrow_exception(steps::sessionChanged());
            co_return co_await verifyAppleTransaction(state, std::move(transaction));
        },
        [transport](AppleSignedTransaction transaction) { return transport->finish(std::move(transaction)); },
        [weak](const AppleSignedTransaction &transaction) {
            if (const auto state = weak.lock())
                appleDurableTransactionChanged(state, transaction);
        },
        m_state->with.finishScheduler);
}

ApplePurchaseChannelAdapter::~ApplePurchaseChannelAdapter()
{
    // Coroutines still running keep State alive after the adapter is gone, so it has to be stopped
    // explicitly.
    stop();
}

void ApplePurchaseChannelAdapter::setTransactionCallback(TransactionCallback callback)
{
    m_state->transactionCallback = std::move(callback);
}

void ApplePurchaseChannelAdapter::setStorefrontCallback(StorefrontCallback callback)
{
    m_state->storefrontCallback = std::move(callback);
}

void ApplePurchaseChannelAdapter::stop()
{
    m_state->stopped = true;
    m_state->delivery->stop();
}

bool ApplePurchaseChannelAdapter::current() const
{
    return m_state->current();
}

const AppleTransactionDelivery &ApplePurchaseChannelAdapter::delivery() const
{
    return *m_state->delivery;
}

QCoro::Task<void> ApplePurchaseChannelAdapter::start() const
{
    // The local copy keeps State valid across the waits even if the adapter is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = m_state;
    if (!state->current())
        co_return;
    // Observation comes first, so that a change arriving while recovery runs is still heard.
    auto observing = steps::ensureObservation(state);
    co_await std::move(observing);
    if (!state->current())
        co_return;
    auto recovering = steps::recover(state, false);
    co_await std::move(recovering);
}

QCoro::Task<void> ApplePurchaseChannelAdapter::recover(bool transactionChanged) const
{
    return steps::recover(m_state, transactionChanged);
}

std::unique_ptr<PurchaseChannelListening> ApplePurchaseChannelAdapter::observe(ObservationListener onObservation, DoneListener) const
{
    // Ids count up and are not reused, so a late listening object removes its own listener and no
    // other.
    const quint64 id = ++m_state->nextListener;
    m_state->listeners.insert(id, std::move(onObservation));
    return std::make_unique<AppleChannelListening>(m_state, id);
}

QCoro::Task<void> ApplePurchaseChannelAdapter::launch(PurchaseLaunchAuthorization authorization) const
{
    return steps::launchGuarded(m_state, std::move(authorization), {});
}

QCoro::Task<void> ApplePurchaseChannelAdapter::launchWithConfirmation(
    PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent) const
{
    return steps::launchGuarded(m_state, std::move(authorization), std::move(confirmationStillCurrent));
}

QCoro::Task<void> ApplePurchaseChannelAdapter::restorePurchases(QString) const
{
    // The co_return below makes this a coroutine, so the error reaches the caller on awaiting the
    // task and not from the call itself.
    throw paymentUnavailableError();
    co_return;
}

QCoro::Task<void> ApplePurchaseChannelAdapter::manage() const
{
    throw paymentUnavailableError();
    co_return;
}

QCoro::Task<void> ApplePurchaseChannelAdapter::refreshPendingPurchase() const
{
    const std::shared_ptr<State> state = m_state;
    if (!state->current())
        throw paymentUnavailableError();
    // Passing false joins a recovery already running without asking it for another pass. A failed
    // recovery throws here, and the subscription is then not synchronized.
    auto recovering = steps::recover(state, false);
    co_await std::move(recovering);
    if (!state->current())
        throw paymentUnavailableError();
    auto synchronizing = synchronizeSubscription();
    co_await std::move(synchronizing);
}

QCoro::Task<void> ApplePurchaseChannelAdapter::synchronizeSubscription() const
{
    const std::shared_ptr<State> state = m_state;
    if (!state->current())
        throw paymentUnavailableError();
    auto sending = state->with.repository->synchronizeSubscription();
    co_await std::move(sending);
}

bool ApplePurchaseChannelAdapter::deliveryConfirmedFor(const QString &attemptId, const QString &intentId) const
{
    // The sets are keyed with the intent first and the attempt second, the reverse of the
    // parameter order. Outside a current session the answer is false, whatever was recorded.
    return m_state->current() && m_state->confirmed.contains({ intentId, attemptId });
}

bool ApplePurchaseChannelAdapter::associationUnconfirmedFor(const QString &attemptId, const QString &intentId) const
{
    return m_state->current() && m_state->unconfirmed.contains({ intentId, attemptId });
}

bool ApplePurchaseChannelAdapter::associationRejectedFor(const QString &attemptId, const QString &intentId) const
{
    return m_state->current() && m_state->rejected.contains({ intentId, attemptId });
}
