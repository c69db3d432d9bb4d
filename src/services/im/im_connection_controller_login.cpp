// Login attempts of the chat connection: the ready steps, joining and restarting attempts, one attempt over the
// SDK queue, and what its failures and its time-out lead to.

#include "services/im/im_connection_controller.h"

#include "api/client/api_exception.h"
#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_sdk_identity.h"
#include "services/im/im_session_timers.h"
#include "services/im/im_transport_probe.h"

using namespace std::chrono_literals;

// Brings the connection to Connected for a generation and runs the login attempts behind that.
// ensureReady and the recovery calls lead to startLogin, which joins, restarts or creates an
// attempt; a new one runs as tracked, boundedLogin, then performLogin. m_generation, m_loginEpoch
// and m_credentialEpoch are noted at the start and compared after waits, so an overtaken attempt
// cannot overwrite newer state. Failures end in handleAttemptFailure, which schedules a retry or
// stops recovery, while a time-out leads to a hard reset.
QCoro::Task<void> ImConnectionController::ensureReady(qint64 generation)
{
    const QPointer<ImConnectionController> self(this);
    requireAvailable(generation);
    if (m_pendingLogin && m_pendingLoginGeneration == generation) {
        auto pending = m_pendingLogin->wait();
        co_await std::move(pending);
        requireOwner(self);
        requireAvailable(generation);
    }
    // A ticket without an expiry time is not treated as expired here.
    if (m_session && m_session->expiresAt && !isFresh(m_session, 0s))
        m_recoveryRequired = true;
    if (m_recoveryRequired) {
        auto recovering = recoverSession(true);
        co_await std::move(recovering);
        requireOwner(self);
        requireAvailable(generation);
    }
    if (state() == ImConnectionState::Connected && m_connectedGeneration == generation)
        co_return;
    if (!m_session || m_connectedGeneration != generation) {
        // Reached without a session, or with one that was connected for another generation.
        auto connecting = startLogin(false, m_generation, false);
        co_await std::move(connecting);
    } else {
        auto asking = m_probe->loginStatus();
        const ImSdkLoginStatus status = co_await std::move(asking);
        requireOwner(self);
        requireAvailable(generation);
        if (status == ImSdkLoginStatus::LoggedOut) {
            auto recovering = recoverSession(true);
            co_await std::move(recovering);
        } else {
            // The SDK has not reported a logout, so the login is kept and only the transport is
            // waited for.
            auto waiting = m_probe->waitForTransport(generation);
            co_await std::move(waiting);
        }
    }
    requireOwner(self);
    requireAvailable(generation);
    // The awaited steps can return normally without a connection: startLogin, for example, ends
    // quietly in the background. The state is therefore tested again before the caller is told
    // that it may go on.
    if (state() != ImConnectionState::Connected || m_recoveryRequired) {
        m_retry->schedule(true);
        throw ImClientException(imConnectionTexts::notRecovered(), std::nullopt, ImFailureKind::Transient);
    }
}

QCoro::Task<void> ImConnectionController::recoverSession(bool forceRefresh, bool allowPrefetched)
{
    return startLogin(forceRefresh, m_generation, true, allowPrefetched);
}

// The mark is set in the background too, where no login is started. foregroundCheck finds it when
// the app returns and connects then.
void ImConnectionController::recoverSilently(bool forceRefresh, bool allowPrefetched)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    m_recoveryRequired = true;
    if (m_foreground)
        fireAndForget(recoverSession(forceRefresh, allowPrefetched), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::startLogin(
    bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    if (!isCurrent(generation) || !m_foreground)
        co_return;
    if (m_terminalFailure)
        throw *m_terminalFailure;
    // A running hard reset comes first, as it logs in by itself and a second attempt beside it
    // would compete for the SDK.
    if (m_pendingHardReset) {
        auto afterReset = startAfterHardReset(forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(afterReset);
        co_return;
    }
    if (recovery || forceRefresh)
        m_recoveryRequired = true;
    if (!m_pendingLogin) {
        // The raised epoch makes earlier attempts stale, even those still waiting on a reply.
        const qint64 loginEpoch = ++m_loginEpoch;
        m_pendingLoginGeneration = generation;
        m_pendingLoginCredentialEpoch = m_credentialEpoch;
        // A recovery attempt is noted as forced even if forceRefresh is false, so a forced caller
        // with otherwise matching values joins it.
        m_pendingLoginForced = forceRefresh || recovery;
        m_pendingLoginAllowsPrefetched = allowPrefetched;
        const quint64 run = ++m_pendingLoginRun;
        SharedTask<void> attempt(tracked(boundedLogin(generation, loginEpoch, allowPrefetched, forceRefresh, recovery),
            m_pendingLogin, m_pendingLoginRun, run));
        // If the attempt ended without suspending, tracked has already run its reset. Storing it
        // now would block the slot with a finished task.
        if (!attempt.isFinished())
            m_pendingLogin = attempt;
        auto joined = attempt.wait();
        co_await std::move(joined);
        co_return;
    }
    // Joining is right only if the pending attempt meets this caller's demands. Example: the
    // pending attempt is forced and may use a prefetched ticket, while the caller is forced and
    // may not. The last condition is then true, so the caller waits for that attempt and starts
    // its own.
    const bool restart = m_pendingLoginGeneration != generation || m_pendingLoginCredentialEpoch != m_credentialEpoch
        || (forceRefresh && !m_pendingLoginForced)
        || (forceRefresh && !allowPrefetched && m_pendingLoginAllowsPrefetched);
    if (restart) {
        auto again = retryAfterPending(*m_pendingLogin, forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(again);
        co_return;
    }
    auto joined = m_pendingLogin->wait();
    co_await std::move(joined);
}

// Empties the slot before the result reaches those who wait, so a waiter that starts over finds it
// free. The run number protects a newer attempt that has taken the slot, and the failure is passed
// on unchanged.
QCoro::Task<void> ImConnectionController::tracked(
    QCoro::Task<void> attempt, std::optional<SharedTask<void>> &slot, quint64 &slotRun, quint64 run)
{
    const QPointer<ImConnectionController> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    // The slot belongs to this controller: touched only while it lives.
    if (self && slotRun == run)
        slot.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// The outcome of the reset does not matter here, just the state it left. If it connected this
// generation and no recovery is due, a second login is skipped.
QCoro::Task<void> ImConnectionController::startAfterHardReset(
    bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    const QPointer<ImConnectionController> self(this);
    try {
        auto reset = m_pendingHardReset->wait();
        co_await std::move(reset);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (isCurrent(generation) && m_foreground
        && (state() != ImConnectionState::Connected || m_connectedGeneration != generation || m_recoveryRequired)) {
        auto again = startLogin(forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(again);
    }
}

// The pending task is taken by value because tracked empties m_pendingLogin while this coroutine
// waits. Its failure is ignored, and startLogin then judges the situation afresh, including
// whether another attempt can be joined.
QCoro::Task<void> ImConnectionController::retryAfterPending(
    SharedTask<void> pending, bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    const QPointer<ImConnectionController> self(this);
    try {
        auto waiting = pending.wait();
        co_await std::move(waiting);
    } catch (...) {
    }
    if (!self || !isCurrent(generation))
        co_return;
    auto again = startLogin(forceRefresh, generation, recovery, allowPrefetched);
    co_await std::move(again);
}

QCoro::Task<void> ImConnectionController::boundedLogin(
    qint64 generation, qint64 loginEpoch, bool allowPrefetched, bool forceRefresh, bool recovery)
{
    const QPointer<ImConnectionController> self(this);
    // Copied because the controller may be gone when the time-out is thrown below.
    const std::chrono::milliseconds limit = m_waitBound;
    bool timedOut = false;
    try {
        auto attempt = imBoundedWait(performLogin(generation, allowPrefetched, loginEpoch, forceRefresh, recovery),
            m_clock, limit, QStringLiteral("IM login"));
        co_await std::move(attempt);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (timedOut) {
        if (self)
            handleLoginTimeout(generation, loginEpoch);
        throw TimeoutError(limit, QStringLiteral("IM login"));
    }
}

// Takes one ticket through the SDK login and records the result. Conditions are tested again after
// waits, since a newer attempt, a pause or the end of the controller may have come in between.
QCoro::Task<void> ImConnectionController::performLogin(
    qint64 generation, bool allowPrefetched, qint64 loginEpoch, bool forceRefresh, bool recovery)
{
    const QPointer<ImConnectionController> self(this);
    if (!isCurrentAttempt(generation, loginEpoch))
        co_return;
    // Noted before the ticket is requested, to detect credentials that change while the login
    // runs.
    const qint64 credentialEpoch = m_credentialEpoch;
    setState(recovery ? ImConnectionState::Reconnecting : ImConnectionState::Connecting);
    const auto stillCurrent = [this, self, generation, loginEpoch] {
        return self && isCurrentAttempt(generation, loginEpoch);
    };
    const auto stillOn = [this, &stillCurrent] { return stillCurrent() && m_foreground; };
    std::exception_ptr failure;
    try {
        // A failed earlier clean-up does not end the attempt here.
        try {
            auto cleanup = m_sdk->lastCleanup();
            co_await std::move(cleanup);
        } catch (...) {
        }
        if (!stillOn())
            co_return;
        // This attempt needs a ticket of its own, so a running prefetch is left to finish first
        // and the two forced requests do not overlap. Its result is not used.
        if (forceRefresh && !allowPrefetched && m_timers->runningPrefetch()) {
            try {
                auto prefetch = m_timers->runningPrefetch()->wait();
                co_await std::move(prefetch);
            } catch (...) {
            }
            if (!stillOn())
                co_return;
        }
        auto ticketing = loginTicket(forceRefresh, allowPrefetched);
        const ImSession ticket = co_await std::move(ticketing);
        if (!stillOn())
            co_return;
        m_sdk->requirePushCleanup();
        auto loggingIn = m_sdk->logIn(ticket, [this, self, recovery] { return self && recovery && m_session; },
            stillCurrent);
        const bool loggedIn = co_await std::move(loggingIn);
        // Unlike the checks above, this one does not ask for the foreground: a login that
        // completes after a pause is still recorded, so the held session matches the SDK.
        if (!self || !loggedIn || !isCurrentAttempt(generation, loginEpoch) || m_terminalFailure)
            co_return;
        m_push->setRecipient(ticket.imUserId);
        m_push->bindApp(ticket);
        m_session = ticket;
        // A ticket fetched ahead for the previous session must not replace the one just used.
        m_timers->dropPrefetched();
        m_connectedGeneration = generation;
        // Example: the epoch was 4 at the start and is 5 now. The login is kept as the session,
        // but it rests on old credentials, so the state becomes Reconnecting and a retry with a
        // refresh is scheduled.
        if (m_credentialEpoch == credentialEpoch) {
            m_recoveryRequired = false;
            m_retry->resetAttempts();
            m_retry->cancel();
            setState(ImConnectionState::Connected);
            m_timers->schedule(ticket, generation);
            syncNotificationPreferences(
                generation, recovery ? ImPreferenceSyncTrigger::Reauthentication : ImPreferenceSyncTrigger::Login);
        } else {
            m_recoveryRequired = true;
            setState(ImConnectionState::Reconnecting);
            m_retry->schedule(true);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Without the controller there is no state to update. Client and API failures end quietly;
    // other failures still reach the waiter, as a client exception.
    if (!self) {
        try {
            std::rethrow_exception(failure);
        } catch (const ImClientException &) {
            co_return;
        } catch (const ApiException &) {
            co_return;
        } catch (...) {
            throw ImClientException(imConnectionTexts::loginFailed(), std::nullopt, ImFailureKind::Unknown);
        }
    }
    handleAttemptFailure(failure, isCurrentAttempt(generation, loginEpoch),
        FailurePhases { QStringLiteral("login"), QStringLiteral("session"), QStringLiteral("login_unknown"),
            imConnectionTexts::loginFailed(), ImFailureKind::Unknown });
}

// A prefetched ticket is considered just for a forced login that allows it. Otherwise, or if none
// is fresh enough, the repository is asked.
QCoro::Task<ImSession> ImConnectionController::loginTicket(bool forceRefresh, bool allowPrefetched)
{
    if (forceRefresh && allowPrefetched) {
        if (std::optional<ImSession> prefetched = m_timers->takeFresh())
            co_return *prefetched;
    }
    const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
    auto creating = repository->createSession(forceRefresh);
    co_return co_await std::move(creating);
}

// Rethrows the failure to sort it by type. For a current attempt it first sets the state and the
// retry, then throws to the waiters. For a stale one, client and API failures are dropped and
// other failures are thrown with the text and kind from phases, without touching the state.
void ImConnectionController::handleAttemptFailure(std::exception_ptr failure, bool current, const FailurePhases &phases)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &clientFailure) {
        if (!current)
            return; // a stale attempt ends quietly
        logPhase(phases.client, clientFailure.code());
        // Other client failure kinds are treated as lasting and stop recovery until
        // m_terminalFailure is cleared.
        if (clientFailure.kind() == ImFailureKind::Transient || clientFailure.kind() == ImFailureKind::CredentialExpired) {
            setState(ImConnectionState::Reconnecting);
            m_retry->schedule(true);
        } else {
            stopRecovery(clientFailure);
        }
        throw;
    } catch (const ApiException &apiFailure) {
        if (!current)
            return;
        logPhase(phases.session, apiFailure.code());
        // These two cases are recorded as AccountRejected, yet the caller still receives the
        // original API exception.
        if (apiFailure.type() == ApiExceptionType::unauthorized || apiFailure.code() == 40302) {
            stopRecovery(ImClientException(apiFailure.message(), std::nullopt, ImFailureKind::AccountRejected));
        } else {
            setState(ImConnectionState::Reconnecting);
            m_retry->schedule(true);
        }
        throw;
    } catch (...) {
        if (current) {
            logPhase(phases.unknown, std::nullopt);
            setState(ImConnectionState::Reconnecting);
            m_retry->schedule(true);
        }
        throw ImClientException(phases.unknownText, std::nullopt, phases.unknownKind);
    }
}

void ImConnectionController::handleLoginTimeout(qint64 generation, qint64 loginEpoch)
{
    if (!isCurrentAttempt(generation, loginEpoch))
        return;
    // The timed-out attempt may still resume later. Raising the epoch first makes its checks fail,
    // so it cannot record a session beside the reset.
    ++m_loginEpoch;
    m_recoveryRequired = true;
    setState(ImConnectionState::Reconnecting);
    logPhase(QStringLiteral("login_timeout"), std::nullopt);
    // The login slot is still taken at this point, as tracked has not returned. The reset does not
    // wait for it, because it has a slot of its own.
    hardResetSilently(generation);
}

// m_terminalFailure is what keeps recovery stopped: startLogin throws it, and scheduleRetry,
// recoverSilently and the session timers return early while it is set.
void ImConnectionController::stopRecovery(const ImClientException &failure)
{
    logPhase(QStringLiteral("terminal"), failure.code());
    m_terminalFailure = failure;
    m_retry->cancel();
    m_timers->cancel();
    setState(ImConnectionState::Failed);
}
