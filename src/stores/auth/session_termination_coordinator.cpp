/*
 * Runs a sign-out as a chain of coroutines and records what each step achieved. terminate() goes
 * through SingleFlight to startRun(), which marks the state as running, gathers what the run
 * needs, begins termination in the store and hands over to runToEnd(). That awaits sequence(),
 * then ends the store's termination and publishes the outcome, after a failure too. The steps are
 * awaited one after another, and only the cache clears inside a sweep overlap. A step's failure or
 * time-out becomes a flag or status in the result, so the steps after it still run.
 */
#include "stores/auth/session_termination_coordinator.h"

#include "api/im/access_token_account_id.h"
#include "async/completer.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "platform/session/session_providers.h"
#include "stores/auth/session_cleanup_registry.h"
#include "utils/text.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Everything one run needs, taken when it starts.
struct RunContext {
    // Held by value or by shared ownership, so a run can go on after the coordinator is destroyed.
    Ref ref;
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<const SessionCleanupRegistry> registry;
    milliseconds cleanupWait;
    milliseconds signOutWait;
};

// The session's numeric user id, else the account the access token names.
std::optional<qint64> accountIdOf(const SessionState &session)
{
    if (session.userId) {
        // An id that is not a decimal number falls through to the access token, just as a missing
        // one does.
        if (const auto id = Text::parseDecimalInt(*session.userId))
            return id;
    }
    return friendCacheAccountIdFromAccessToken(session.accessToken);
}

// Runs a registered step inside a coroutine, so that a step that throws before its first suspension fails the
// task instead of the caller. An absent step completes at once.
QCoro::Task<void> invokeStep(SessionCleanupRegistry::Step step, Ref ref)
{
    if (!step)
        co_return;
    auto task = step(ref);
    co_await std::move(task);
}

// Wrapped like invokeStep(), so a clear that throws at once fails its own Completer and sweep()
// still starts the clears after it.
QCoro::Task<void> invokeClear(SessionCleanupRegistry::AccountClear clear, Ref ref, qint64 accountId)
{
    auto task = clear(ref, accountId);
    co_await std::move(task);
}

// True when the task finished within the limit; false on its failure or the time-out.
QCoro::Task<bool> finishedInTime(QCoro::Task<void> task, milliseconds limit)
{
    bool finished = false;
    try {
        auto bounded = withTimeout(std::move(task), limit);
        co_await std::move(bounded);
        finished = true;
    } catch (...) {
    }
    co_return finished;
}

QCoro::Task<SessionCleanupStatus> cleanupStatus(QCoro::Task<void> task, milliseconds limit)
{
    SessionCleanupStatus status = SessionCleanupStatus::failed;
    try {
        auto bounded = withTimeout(std::move(task), limit);
        co_await std::move(bounded);
        status = SessionCleanupStatus::confirmed;
    } catch (const TimeoutError &) {
        // After a time-out the work may still have gone through, so it is kept apart from an
        // error. A TimeoutError thrown by the step itself is reported the same way.
        status = SessionCleanupStatus::unknown;
    } catch (...) {
        status = SessionCleanupStatus::failed;
    }
    co_return status;
}

// Waits in list order for runs that are already going, so the wait lasts as long as the slowest,
// not the sum. A failed run ends the wait with its exception, which finishedInTime() turns into
// false.
QCoro::Task<void> awaitAll(std::vector<Completer<void>> runs)
{
    for (const auto &run : runs) {
        auto waiting = run.future();
        co_await std::move(waiting);
    }
}

// Clears the account's persisted caches, all at once; true when every clear finished in time.
QCoro::Task<bool> sweep(RunContext context, std::optional<qint64> accountId)
{
    // Without an account id no clear can be addressed; the false also makes isCompleteLocally()
    // false.
    if (!accountId)
        co_return false;
    std::vector<Completer<void>> runs;
    for (const auto &entry : context.registry->accountClears()) {
        Completer<void> run;
        // Every clear is started here, before the first one is awaited.
        run.completeFrom(invokeClear(entry.clear, context.ref, *accountId));
        runs.push_back(run);
    }
    auto all = awaitAll(std::move(runs));
    // One limit covers the whole sweep: with 30 s, clears that take 10 s and 25 s pass together
    // after about 25 s.
    auto bounded = finishedInTime(std::move(all), context.cleanupWait);
    const bool cleared = co_await std::move(bounded);
    co_return cleared;
}

void invalidateAccountProviders(const RunContext &context)
{
    for (const auto &entry : context.registry->invalidations()) {
        // Asked again for each entry, so the loop stops as soon as the ref is no longer mounted.
        if (!context.ref.mounted())
            return;
        try {
            entry.invalidate(context.ref);
        } catch (...) {
            // One provider that cannot be rebuilt must not keep the others bound to the old account.
        }
    }
}

// With the default limits the awaited steps take at most about 220 s: seven waits of 30 s and the
// server's 10 s.
QCoro::Task<SessionTerminationResult> sequence(
    RunContext context, SessionState session, Completer<void> storedClear, SessionTerminationOptions options)
{
    const SessionCleanupRegistry &registry = *context.registry;
    SessionTerminationResult result;
    result.serverConfirmed = options.serverAlreadyConfirmed;
    // Worked out once, from the session saved at the start, because the store has been cleared by
    // the time of the second sweep.
    const std::optional<qint64> accountId = accountIdOf(session);

    // Its failure only means the signed-out marker may be missing; the session clear below writes it again.
    auto stored = finishedInTime(storedClear.future(), context.cleanupWait);
    (void)co_await std::move(stored);

    auto firstSweep = sweep(context, accountId);
    result.businessCachesCleared = co_await std::move(firstSweep);

    // With no server step registered, serverConfirmed stays false and the user is told so.
    if (!options.serverAlreadyConfirmed && registry.serverSignOut()) {
        auto signOut = finishedInTime(invokeStep(registry.serverSignOut(), context.ref), context.signOutWait);
        result.serverConfirmed = co_await std::move(signOut);
    }

    // A clean-up that is not registered completes at once in invokeStep() and so counts as
    // confirmed.
    auto push = cleanupStatus(invokeStep(registry.pushCleanup(), context.ref), context.cleanupWait);
    result.pushCleanup = co_await std::move(push);
    auto notifications = cleanupStatus(invokeStep(registry.notificationCleanup(), context.ref), context.cleanupWait);
    result.notificationCleanup = co_await std::move(notifications);

    auto sessionClear = finishedInTime(context.store->clearAndWait(), context.cleanupWait);
    result.sessionCleared = co_await std::move(sessionClear);

    // Comes after the session clear, so providers are not rebuilt while the store still waits to
    // be cleared.
    invalidateAccountProviders(context);

    auto disconnect = finishedInTime(invokeStep(registry.chatDisconnect(), context.ref), context.cleanupWait);
    result.imDisconnected = co_await std::move(disconnect);

    // Holders rebuilt meanwhile may have written the old account's data again.
    auto secondSweep = sweep(context, accountId);
    const bool secondCleared = co_await std::move(secondSweep);
    // Can only lower the flag: a failed first sweep stays recorded even when the second one
    // succeeds.
    if (!secondCleared)
        result.businessCachesCleared = false;
    co_return result;
}

// publish is called once the barrier is down, unless the coordinator went away meanwhile.
QCoro::Task<SessionTerminationResult> runToEnd(std::function<void(std::optional<SessionTerminationResult>)> publish,
    RunContext context, SessionState session, Completer<void> storedClear, SessionTerminationOptions options)
{
    std::optional<SessionTerminationResult> result;
    std::exception_ptr failure;
    try {
        auto steps = sequence(context, std::move(session), std::move(storedClear), options);
        result = co_await std::move(steps);
    } catch (...) {
        // Kept for later, so that the two calls below also run when the sequence throws.
        failure = std::current_exception();
    }
    // Goes through the context's own store pointer, so termination ends even if the coordinator is
    // gone.
    context.store->finishTermination();
    // After a failure the result is empty: running drops to false and lastResult stays unset.
    publish(result);
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

} // namespace

SessionTerminationCoordinator::SessionTerminationCoordinator(Ref ref)
    : m_ref(std::move(ref))
{
}

SessionTerminationCoordinator::~SessionTerminationCoordinator() = default;

// The options are captured by value and reach startRun() only when this call starts the run.
QCoro::Task<SessionTerminationResult> SessionTerminationCoordinator::terminate(SessionTerminationOptions options)
{
    return m_running.run([this, options]() { return startRun(options); });
}

void SessionTerminationCoordinator::consumeLastResult()
{
    // Without a result to forget, listeners are spared a state change.
    if (!state().lastResult)
        return;
    setState({ state().running, std::nullopt });
}

// Not a coroutine: everything up to the sequence happens in the caller's call, so the barrier is up when
// terminate() returns.
QCoro::Task<SessionTerminationResult> SessionTerminationCoordinator::startRun(SessionTerminationOptions options)
{
    // Also drops the previous run's result, so an old notice cannot show during a new run.
    setState({ true, std::nullopt });
    std::optional<RunContext> context;
    try {
        // Reading a provider may throw. Termination has not begun in the store at this point, so
        // only the running flag has to be taken back.
        context.emplace(
            RunContext { m_ref, m_ref.read(sessionStoreProvider.notifier()), m_ref.read(sessionCleanupRegistryProvider),
                m_ref.read(sessionCleanupWaitProvider), m_ref.read(sessionSignOutWaitProvider) });
    } catch (...) {
        publishEnd(std::nullopt);
        throw;
    }
    // A copy taken before the store can be cleared: the account id is later derived from its user
    // id or access token.
    const SessionState session = context->store->state();
    Completer<void> storedClear;
    // The Completer keeps the outcome of this call until sequence() awaits it as its first step.
    storedClear.completeFrom(context->store->beginTermination());
    if (options.clearImmediately)
        context->store->clear();
    // The run can outlive the coordinator, so the callback checks a QPointer instead of holding a
    // bare this.
    auto publish
        = [owner = QPointer<SessionTerminationCoordinator>(this)](std::optional<SessionTerminationResult> result) {
              if (owner)
                  owner->publishEnd(std::move(result));
          };
    return runToEnd(std::move(publish), std::move(*context), session, std::move(storedClear), options);
}

void SessionTerminationCoordinator::publishEnd(std::optional<SessionTerminationResult> result)
{
    setState({ false, std::move(result) });
}

using namespace std::chrono_literals;

// Read once per run, in startRun(): an override takes effect from the next run on.
const Provider<std::chrono::milliseconds> sessionCleanupWaitProvider(
    "sessionCleanupWaitProvider", [](Ref &) { return std::chrono::milliseconds(30s); });

const Provider<std::chrono::milliseconds> sessionSignOutWaitProvider(
    "sessionSignOutWaitProvider", [](Ref &) { return std::chrono::milliseconds(10s); });

const Provider<std::shared_ptr<const SessionCleanupRegistry>> sessionCleanupRegistryProvider(
    "sessionCleanupRegistryProvider", [](Ref &) -> std::shared_ptr<const SessionCleanupRegistry> {
        return std::make_shared<const SessionCleanupRegistry>(defaultSessionCleanups());
    });

const NotifierProvider<SessionTerminationCoordinator> sessionTerminationCoordinatorProvider(
    "sessionTerminationCoordinatorProvider",
    [](Ref &ref) { return std::make_shared<SessionTerminationCoordinator>(ref); });
