/*
 * Sends store transactions to the server and then has them finished in the store. deliver() starts
 * one drain per transaction id or joins the one already running; the drain sends the pending
 * version through verify, and a durable acknowledgement that allows it passes the transaction on
 * to be finished or queued. Coroutines and finish jobs share ownership of the State objects, which
 * therefore outlive the classes that made them, and current() is asked again after a wait because
 * a stop can come in between. The maps have no lock, so calls must come from one thread.
 */
#include "services/payment/apple_transaction_delivery.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "utils/client_error.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>

// An id has its inFlight entry exactly as long as its drain runs; the other three maps hold that
// id only within this span.
struct AppleTransactionDelivery::State {
    std::function<bool()> currency;
    Verify verify;
    Finish finish;
    OnDurable onDurable;
    std::shared_ptr<AppleTransactionFinishScheduler> scheduler;
    bool stopped = false;
    QHash<QString, Completer<void>> inFlight; // transaction id to the completion of its running delivery
    QHash<QString, AppleSignedTransaction> pending; // the newest version still to send
    QHash<QString, QString> sending; // the signed text being sent now
    QHash<QString, AppleSignedTransaction> durable; // the version acknowledged durably during this delivery

    // A missing currency callback counts as current, and after a stop the callback is no longer
    // asked.
    [[nodiscard]] bool current() const { return !stopped && (!currency || currency()); }
};

namespace {

using TransactionDeliveryState = AppleTransactionDelivery::State;

struct AppleFinishJob {
    std::shared_ptr<TransactionDeliveryState> delivery;
    AppleSignedTransaction transaction;

    // Compares the delivery by address, which is reliable because the job's shared pointer keeps
    // that state alive and its address from being reused. The transaction id is left to the
    // caller, who has already looked the job up by it.
    [[nodiscard]] bool matches(const TransactionDeliveryState *other, const AppleSignedTransaction &candidate) const
    {
        return delivery.get() == other && transaction.productId == candidate.productId
            && transaction.signedTransaction == candidate.signedTransaction;
    }
};

} // namespace

struct AppleTransactionFinishScheduler::State {
    // Keyed by transaction id alone, so two deliveries sharing the scheduler cannot finish the
    // same id at once.
    QHash<QString, AppleFinishJob> running;
    QList<std::pair<QString, AppleFinishJob>> queued; // in the order the ids first came

    [[nodiscard]] bool contains(const TransactionDeliveryState *delivery, const AppleSignedTransaction &transaction) const
    {
        const auto active = running.constFind(transaction.transactionId);
        if (active != running.cend() && active->matches(delivery, transaction))
            return true;
        // A different version running under this id does not settle the answer, since a newer one
        // may be waiting behind it.
        for (const auto &[id, job] : queued) {
            if (id == transaction.transactionId && job.matches(delivery, transaction))
                return true;
        }
        return false;
    }
};

namespace {

using FinishSchedulerState = AppleTransactionFinishScheduler::State;

// Declared ahead because a finished job pumps the queue and the pump starts jobs.
void pumpAppleFinishes(const std::shared_ptr<FinishSchedulerState> &scheduler);

QCoro::Task<void> runAppleFinish(std::shared_ptr<FinishSchedulerState> scheduler, AppleFinishJob job)
{
    if (job.delivery->current() && job.delivery->finish) {
        try {
            auto finishing = job.delivery->finish(job.transaction);
            co_await std::move(finishing);
        } catch (...) {
            // The transaction stays unfinished in the store and comes back with the next recovery.
        }
    }
    // The entry must go before the pump runs, or the pump would still count this slot as taken and
    // pass over a newer version waiting under the same id. A failed finish frees its slot just
    // like a successful one.
    scheduler->running.remove(job.transaction.transactionId);
    pumpAppleFinishes(scheduler);
}

void startAppleFinish(const std::shared_ptr<FinishSchedulerState> &scheduler, AppleFinishJob job)
{
    const QString id = job.transaction.transactionId;
    // Registered before the coroutine starts, because a QCoro task runs at once up to its first
    // suspension and may already remove this entry within the call.
    scheduler->running.insert(id, job);
    fireAndForget(runAppleFinish(scheduler, std::move(job)));
}

void pumpAppleFinishes(const std::shared_ptr<FinishSchedulerState> &scheduler)
{
    // Starts the first waiting job whose id is not running, until the slots are full or no job
    // fits. With A, B and C running and A, D, E queued, the second A is passed over, D takes the
    // fourth slot and E stays. Jobs of a stopped delivery are discarded without taking a slot.
    while (scheduler->running.size() < AppleTransactionFinishScheduler::kMaxRunning) {
        auto &queued = scheduler->queued;
        const auto next = std::find_if(queued.begin(), queued.end(),
            [&scheduler](const std::pair<QString, AppleFinishJob> &entry) { return !scheduler->running.contains(entry.first); });
        if (next == queued.end())
            return;
        AppleFinishJob job = std::move(next->second);
        // Erased before the start, since a job that ends without suspending pumps this same queue
        // again; the iterator is searched anew each round for that reason.
        queued.erase(next);
        if (job.delivery->current())
            startAppleFinish(scheduler, std::move(job));
    }
}

void scheduleAppleFinish(const std::shared_ptr<FinishSchedulerState> &scheduler, const std::shared_ptr<TransactionDeliveryState> &delivery,
    const AppleSignedTransaction &transaction)
{
    if (!delivery->current() || scheduler->contains(delivery.get(), transaction))
        return;
    auto &queued = scheduler->queued;
    // Outdated jobs go first so that they do not use up places under kMaxQueued.
    queued.removeIf([](const std::pair<QString, AppleFinishJob> &entry) { return !entry.second.delivery->current(); });
    AppleFinishJob job { delivery, transaction };
    // Refers to the parameter, not to the job, so it stays valid after the job is moved.
    const QString &id = transaction.transactionId;
    if (scheduler->running.contains(id) || scheduler->running.size() >= AppleTransactionFinishScheduler::kMaxRunning) {
        // A newer version takes over the waiting entry and keeps its place in line. A new id is
        // appended only while fewer than 128 jobs wait; beyond that it is not queued.
        const auto waiting = std::find_if(
            queued.begin(), queued.end(), [&id](const std::pair<QString, AppleFinishJob> &entry) { return entry.first == id; });
        if (waiting != queued.end())
            waiting->second = std::move(job);
        else if (queued.size() < AppleTransactionFinishScheduler::kMaxQueued)
            queued.append({ id, std::move(job) });
        return;
    }
    startAppleFinish(scheduler, std::move(job));
}

QCoro::Task<void> sendAppleVersion(std::shared_ptr<TransactionDeliveryState> state, AppleSignedTransaction transaction)
{
    auto verifying = state->verify(transaction);
    const AppleDeliveryAcknowledgement acknowledgement = co_await std::move(verifying);
    // A stop during the request discards the answer: nothing is recorded, announced or finished.
    if (!state->current())
        co_return;
    if (acknowledgement.transactionId != transaction.transactionId || acknowledgement.productId != transaction.productId)
        throw ClientError(ClientError::Domain::Membership, ClientError::Kind::State,
            QStringLiteral("Apple acknowledgement mismatch"), false);
    if (acknowledgement.durable) {
        // Recorded before the callback, so hasDurableAcknowledgement() already answers true inside
        // it. A callback that throws neither fails the delivery nor holds back the finish.
        state->durable.insert(transaction.transactionId, transaction);
        if (state->onDurable) {
            try {
                state->onDurable(transaction);
            } catch (...) {
            }
        }
    }
    // Asked again because the callback may have stopped the delivery.
    if (state->current() && acknowledgement.durable && acknowledgement.finishAllowed)
        scheduleAppleFinish(state->scheduler->state(), state, transaction);
}

QCoro::Task<void> drainAppleTransaction(std::shared_ptr<TransactionDeliveryState> state, QString id, Completer<void> done)
{
    std::exception_ptr failure;
    while (state->current() && state->pending.contains(id)) {
        const AppleSignedTransaction next = state->pending.take(id);
        state->sending.insert(id, next.signedTransaction);
        state->durable.remove(id);
        // Each round clears the earlier failure, so callers learn only how the last send ended. If
        // version A fails while B waits and B succeeds, the delivery succeeds.
        failure = nullptr;
        try {
            auto sending = sendAppleVersion(state, next);
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // All entries are removed before the waiters are woken, so a waiter that calls deliver() again
    // starts a new drain instead of joining this ended one.
    state->pending.remove(id);
    state->sending.remove(id);
    state->durable.remove(id);
    state->inFlight.remove(id);
    if (failure)
        done.fail(failure);
    else
        done.complete();
}

} // namespace

AppleTransactionFinishScheduler::AppleTransactionFinishScheduler()
    : m_state(std::make_shared<State>())
{
}

AppleTransactionFinishScheduler::~AppleTransactionFinishScheduler() = default;

int AppleTransactionFinishScheduler::runningCount() const
{
    return int(m_state->running.size());
}

int AppleTransactionFinishScheduler::queuedCount() const
{
    return int(m_state->queued.size());
}

AppleTransactionDelivery::AppleTransactionDelivery(std::function<bool()> current, Verify verify, Finish finish,
    OnDurable onDurable, std::shared_ptr<AppleTransactionFinishScheduler> scheduler)
    : m_state(std::make_shared<State>())
{
    m_state->currency = std::move(current);
    m_state->verify = std::move(verify);
    m_state->finish = std::move(finish);
    m_state->onDurable = std::move(onDurable);
    // Deliveries given the same scheduler share its limit of four running finishes; without one,
    // this delivery gets its own.
    m_state->scheduler = scheduler ? std::move(scheduler) : std::make_shared<AppleTransactionFinishScheduler>();
}

AppleTransactionDelivery::~AppleTransactionDelivery()
{
    stop();
}

bool AppleTransactionDelivery::current() const
{
    return m_state->current();
}

void AppleTransactionDelivery::stop()
{
    // Only sets the flag. A request already under way is not cancelled; its coroutine notices the
    // stop at its next check and still wakes its waiters.
    m_state->stopped = true;
}

QCoro::Task<void> AppleTransactionDelivery::deliver(AppleSignedTransaction transaction)
{
    // Held locally because the delivery object may be destroyed while this coroutine waits.
    const std::shared_ptr<State> state = m_state;
    if (!state->current() || state->scheduler->state()->contains(state.get(), transaction))
        co_return;
    const QString id = transaction.transactionId;
    const auto running = state->inFlight.constFind(id);
    if (running == state->inFlight.cend()) {
        Completer<void> done;
        // Must precede the drain's start, as the drain removes this entry itself and may end
        // before fireAndForget() returns.
        state->inFlight.insert(id, done);
        state->pending.insert(id, std::move(transaction));
        fireAndForget(drainAppleTransaction(state, id, done));
        co_await done.future();
        co_return;
    }
    // Copied because the drain removes the map entry before completing it.
    const Completer<void> done = *running;
    // The text being sent now is simply awaited. If B and then C arrive while A is being sent, C
    // replaces B in pending and goes out next.
    if (state->sending.value(id) != transaction.signedTransaction)
        state->pending.insert(id, std::move(transaction));
    co_await done.future();
}

bool AppleTransactionDelivery::hasDurableAcknowledgement(const AppleSignedTransaction &transaction) const
{
    if (!m_state->current())
        return false;
    const auto held = m_state->durable.constFind(transaction.transactionId);
    if (held != m_state->durable.cend() && held->signedTransaction == transaction.signedTransaction
        && held->productId == transaction.productId)
        return true;
    // The durable entry vanishes when the drain ends; from then on a waiting or running finish is
    // what still proves the acknowledgement.
    return m_state->scheduler->state()->contains(m_state.get(), transaction);
}
