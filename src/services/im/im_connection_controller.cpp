/*
 * Keeps the chat connection in step with the signed-in session: it logs in, recovers after
 * failures and publishes the connection state. Session changes, client events, foreground changes
 * and callers' requests lead to startLogin, which shares or restarts attempts, or to a hard reset
 * after a login times out. Coroutines remember the generation (the identity) and the login epoch
 * (the attempt) and compare them after a wait, so late results are dropped. m_recoveryRequired
 * stays set until a login succeeds, and m_terminalFailure blocks further attempts until the
 * session changes.
 */
#include "services/im/im_connection_controller.h"

#include "api/client/api_exception.h"
#include "api/client/server_answers.h"
#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "managers/qn_user_providers.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "services/im/im_attempt_failure.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_foreground_recovery.h"
#include "services/im/im_login_attempts.h"
#include "services/im/im_own_profile_sync.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_sdk_identity.h"
#include "services/im/im_session_timers.h"
#include "services/im/im_transport_probe.h"
#include "utils/clock.h"

#include <QTimer>

using namespace std::chrono_literals;

// Several helpers receive a reference to an earlier one: the probe to the retry, the SDK identity
// to the push side, the profile sync to the SDK identity. Members are initialised in declaration
// order, so the class has to declare them in a matching order. build() comes last because its
// callbacks use them.
ImConnectionController::ImConnectionController(Ref ref)
    : StateHolder(ImConnectionState::Idle)
    , m_ref(ref)
    , m_client(ref.watch(imChatClientProvider))
    , m_clock(*ref.read(imConnectionClockProvider))
    , m_waitBound(ref.read(imConnectionWaitTimeoutProvider))
    , m_push(std::make_unique<ImConnectionPushSide>(ref))
    , m_retry(std::make_unique<ImConnectionRetry>(host(), m_clock, ref.read(imConnectionRetryDelaysProvider)))
    , m_timers(std::make_unique<ImSessionTimers>(host(), ref, m_clock))
    , m_probe(std::make_unique<ImTransportProbe>(host(), *m_retry, m_client, m_clock, m_waitBound))
    , m_sdk(std::make_unique<ImSdkIdentity>(host(), m_client, ref, *m_push, m_clock, m_waitBound))
    , m_profile(std::make_unique<ImOwnProfileSync>(host(), ref, m_client, *m_sdk, m_clock))
    , m_attempts(std::make_unique<ImLoginAttempts>())
{
    build();
}

ImConnectionController::~ImConnectionController()
{
    // Set before the subscriptions go, so whatever still runs during teardown sees a disposed
    // controller.
    m_disposed = true;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
}

bool ImConnectionController::holdsPrefetchedSession() const
{
    return m_timers->holdsPrefetched();
}

bool ImConnectionController::retriesSpent() const
{
    return m_retry->spent();
}

void ImConnectionController::build()
{
    // Listeners registered on the ref hold a guarded pointer, which turns null when the controller
    // is deleted.
    const QPointer<ImConnectionController> self(this);
    m_ref.listen(sessionTerminationBarrierProvider, [self](const bool &raised) {
        if (self && raised)
            self->handleBarrierRaised();
    });
    m_ref.listen(qnCurrentUserProvider, [self](const std::optional<QNUser> &) {
        if (!self || self->m_disposed)
            return;
        self->m_profile->cancelRetry();
        self->m_profile->sync();
    });
    if (m_client) {
        m_stateSubscription = m_client->connectionStates().subscribe(
            this, [this](const ImConnectionState &state) { handleClientState(state); });
        m_eventSubscription
            = m_client->events().subscribe(this, [this](const ImEvent &event) { handleClientEvent(event); });
    }
    // Queued: the answer is reported from inside the request's interceptor chain.
    connect(m_ref.read(serverAnswersProvider).get(), &ServerAnswers::answered, this,
        [this] {
            // The queued call arrives on a later turn of the event loop, when the controller may
            // already be disposed.
            if (!m_disposed)
                m_retry->resumeSpent();
        },
        Qt::QueuedConnection);
    AppForeground &lifecycle = AppForeground::instance();
    m_lifecycle = new ImForegroundRecovery(lifecycle,
        ImForegroundRecovery::Steps {
            [this](bool foreground) { foregroundChanged(foreground); },
            [this] { m_retry->resetAttempts(); },
            [this] { return bounded(foregroundCheck(), QStringLiteral("IM foreground recovery")); },
        },
        this);
    // The zero timer runs once control is back in the event loop, after construction has finished.
    QTimer::singleShot(0, this, [this] {
        if (!m_disposed)
            m_push->setForeground(inForeground());
    });
    m_ref.listen(sessionStoreProvider, [self](const std::optional<SessionState> &previous, const SessionState &next) {
        if (self)
            self->handleSessionChange(previous, next);
    });
    m_ref.onDispose([self] {
        if (self)
            self->dispose();
    });
    // The listener above hears changes; a session that already allows a connection is picked up
    // here.
    if (mayConnect(m_ref.read(sessionStoreProvider))) {
        QTimer::singleShot(0, this, [this] {
            if (!m_disposed)
                ensureConnectedSilently();
        });
    }
}

// Ends the controller's own work without touching the SDK: unlike dropIdentity it queues no
// cleanup and publishes no state. The new generation makes waiting coroutines stale.
void ImConnectionController::dispose()
{
    m_disposed = true;
    m_profile->cancelRetry();
    ++m_generation;
    m_stateSubscription.disconnect();
    m_eventSubscription.disconnect();
    m_lifecycle->detach();
    m_timers->cancel();
    m_retry->cancel();
}

// The raised barrier outranks the session itself. A user who is authenticated but still has to
// complete the profile is kept off the chat.
bool ImConnectionController::mayConnect(const SessionState &state) const
{
    if (m_ref.read(sessionTerminationBarrierProvider))
        return false;
    return state.isAuthenticated() && state.nextStep != QStringLiteral("complete_profile");
}

// The test to repeat after a wait. Foreground is not part of it; steps that need the foreground
// ask for it separately.
bool ImConnectionController::isCurrent(qint64 generation) const
{
    return !m_disposed && generation == m_generation && m_ref.mounted() && mayConnect(m_ref.read(sessionStoreProvider));
}

// The generation tells identities apart, the epoch attempts of one identity. If an attempt started
// with epoch 4 times out and the epoch is renewed, its late result fails here although the
// generation is unchanged.
bool ImConnectionController::isCurrentAttempt(qint64 generation, qint64 loginEpoch) const
{
    return isCurrent(generation) && loginEpoch == m_attempts->epoch();
}

bool ImConnectionController::isSettled() const
{
    return state() == ImConnectionState::Connected && !m_recoveryRequired;
}

bool ImConnectionController::isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin) const
{
    return ImSessionTimers::isFresh(ticket, margin, m_clock);
}

// Static and given the guarded pointer because it is called after a wait, when the controller may
// be gone. It has to come before any use of a member.
void ImConnectionController::requireOwner(const QPointer<ImConnectionController> &self)
{
    if (!self)
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}

// The order decides which message wins: a changed session first, then the terminal failure, then
// the background. In the background this throws, whereas startLogin returns silently.
void ImConnectionController::requireAvailable(qint64 generation) const
{
    if (!isCurrent(generation))
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
    if (m_terminalFailure)
        throw *m_terminalFailure;
    if (!inForeground())
        throw ImClientException(imConnectionTexts::backToForeground(), std::nullopt, ImFailureKind::Unknown);
}

// Forgets the current account on a session change or a disconnect. The generation moves first, so
// an attempt that resumes later finds itself stale and cannot put the old ticket back.
void ImConnectionController::dropIdentity()
{
    ++m_generation;
    m_attempts->renewEpoch();
    m_connectedGeneration = -1;
    m_session.reset();
    m_timers->dropPrefetched();
    m_sdk->requireLogout();
    m_timers->cancel();
    m_retry->cancel();
    setState(ImConnectionState::Disconnected);
    // Queued after requireLogout has recorded the need for it. performLogin waits for this cleanup
    // before it gets a ticket, so the old account's logout and the next login do not overlap.
    m_sdk->queueCleanup();
}

void ImConnectionController::handleSessionChange(const std::optional<SessionState> &previous, const SessionState &next)
{
    if (m_disposed)
        return;
    // Both calls read the termination barrier as it is now, so a difference between them comes
    // from the session states alone; raising the barrier has its own handler.
    const bool allowedBefore = previous && mayConnect(*previous);
    const bool allowedNow = mayConnect(next);
    // A refreshed token with the same subject and session generation is no change and leaves the
    // connection alone. The same account in a new session generation is one.
    const bool accountChanged = !previous || imConnectionAccountKey(previous) != imConnectionAccountKey(next)
        || previous->generation != next.generation;
    if (accountChanged || allowedBefore != allowedNow) {
        // Cleared for a new sign-in only, so the notice outlasts the sign-out that follows a kick.
        if (next.isAuthenticated() && accountChanged)
            m_ref.read(sessionKickedOutNoticeProvider.notifier())->set(std::nullopt);
        m_retry->resetAttempts();
        m_profile->forgetSynced();
        m_profile->cancelRetry();
        // The terminal failure belonged to the old identity; if kept, requireAvailable would go on
        // refusing the new one.
        m_terminalFailure.reset();
        m_recoveryRequired = false;
        dropIdentity();
    }
    // Also covers the same account finishing its profile: it was not allowed before and is now.
    if (allowedNow && (accountChanged || !allowedBefore))
        ensureConnectedSilently();
}

// Stops activity but keeps the ticket and the generation. Attempts under way are stale through the
// new epoch, and isCurrent stays false while the barrier is up.
void ImConnectionController::handleBarrierRaised()
{
    if (m_disposed)
        return;
    m_attempts->renewEpoch();
    m_sdk->requireLogout();
    m_retry->cancel();
    m_timers->cancel();
    m_profile->cancelRetry();
    setState(ImConnectionState::Disconnected);
    m_push->setRecipient(std::nullopt);
}

void ImConnectionController::handleClientState(ImConnectionState clientState)
{
    // After a terminal failure client states are ignored, so Failed is not overwritten.
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    switch (clientState) {
    case ImConnectionState::Connected:
        // The client may report Connected while a login is still running or a recovery is due.
        // That report is dropped, and the attempt publishes Connected itself once it has recorded
        // the ticket.
        if (m_connectedGeneration == m_generation && !m_attempts->running() && !m_recoveryRequired) {
            m_retry->resetAttempts();
            m_retry->cancel();
            setState(ImConnectionState::Connected);
            m_profile->sync();
            syncNotificationPreferences(m_generation, ImPreferenceSyncTrigger::Connected);
        }
        return;
    case ImConnectionState::Connecting:
        // After a login in this generation a new connecting phase is a reconnection; before it,
        // the state passes through as Connecting.
        if (m_connectedGeneration == m_generation) {
            setState(ImConnectionState::Reconnecting);
            return;
        }
        break;
    case ImConnectionState::Failed:
        // With a ticket in hand the failure is shown as a reconnection, not as final.
        if (m_session) {
            setState(ImConnectionState::Reconnecting);
            return;
        }
        break;
    default:
        break;
    }
    setState(clientState);
}

void ImConnectionController::handleClientEvent(const ImEvent &event)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    if (std::holds_alternative<ImSessionExpired>(event)) {
        // A login in flight compares this epoch at its end and so learns that credentials were
        // lost while it ran.
        ++m_credentialEpoch;
        m_recoveryRequired = true;
        setState(ImConnectionState::Reconnecting);
        // A prefetched ticket may serve here, which can spare a request; the two cases below do
        // not allow one.
        recoverSilently(true, true);
    } else if (std::holds_alternative<ImSessionKickedOut>(event)) {
        const qint64 sessionGeneration = m_ref.read(sessionStoreProvider).generation;
        m_ref.read(sessionKickedOutNoticeProvider.notifier())->set(sessionGeneration);
        ++m_credentialEpoch;
        m_recoveryRequired = true;
        // The prefetched ticket is discarded, so the recovery has to request a new one.
        m_timers->dropPrefetched();
        setState(ImConnectionState::Reconnecting);
        recoverSilently(true, false);
    } else if (const auto *failed = std::get_if<ImConnectionFailed>(&event)) {
        switch (failed->kind) {
        // A new attempt cannot cure these kinds, so recovery ends until the session changes.
        case ImFailureKind::Configuration:
        case ImFailureKind::AccountRejected:
            stopRecovery(ImClientException(imConnectionTexts::serviceUnavailable(), failed->code, failed->kind));
            break;
        case ImFailureKind::CredentialExpired:
            ++m_credentialEpoch;
            m_recoveryRequired = true;
            setState(ImConnectionState::Reconnecting);
            recoverSilently(true, false);
            break;
        // Other kinds leave the published state as it is and go to the transport probe.
        default:
            inspectTransportFailure();
            break;
        }
    }
}

void ImConnectionController::inspectTransportFailure()
{
    m_probe->inspect();
}

QCoro::Task<void> ImConnectionController::ensureConnected()
{
    // Taken before the wait: if the account changes meanwhile, the call fails instead of reporting
    // success for another account.
    const qint64 generation = m_generation;
    requireAvailable(generation);
    const QPointer<ImConnectionController> self(this);
    try {
        auto ready = bounded(ensureReady(generation), QStringLiteral("IM connection"));
        co_await std::move(ready);
    } catch (const TimeoutError &) {
        throw ImClientException(imConnectionTexts::notRecovered(), std::nullopt, ImFailureKind::Transient);
    } catch (const ApiException &failure) {
        // The same split as in ImAttemptFailure, so that callers get an ImClientException here
        // instead of a time-out or API error.
        const bool rejected = failure.type() == ApiExceptionType::unauthorized || failure.code() == 40302;
        throw ImClientException(
            failure.message(), std::nullopt, rejected ? ImFailureKind::AccountRejected : ImFailureKind::Transient);
    }
    requireOwner(self);
    requireAvailable(generation);
}

void ImConnectionController::ensureConnectedSilently()
{
    // Nobody waits for this result; login failures show in the published state and are retried
    // from there.
    fireAndForget(ensureConnected(), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::disconnect()
{
    // The state is Disconnected before the first wait; the wait below is for the SDK cleanup, no
    // longer than the wait bound.
    dropIdentity();
    auto cleaning = bounded(m_sdk->lastCleanup(), QStringLiteral("IM disconnect"));
    co_await std::move(cleaning);
}

QCoro::Task<ImConnectionController::ReadStart> ImConnectionController::beginRead()
{
    const QPointer<ImConnectionController> self(this);
    const qint64 generation = m_generation;
    auto connecting = ensureConnected();
    co_await std::move(connecting);
    requireOwner(self);
    requireAvailable(generation);
    // The ticket goes along so that prepareReadRetry can tell whether it has been replaced since.
    co_return ReadStart { generation, m_session };
}

// Prepares a second try of a read that failed on an expired credential. Any other failure is
// thrown back to the caller.
QCoro::Task<void> ImConnectionController::prepareReadRetry(ReadStart start, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &clientFailure) {
        if (clientFailure.kind() != ImFailureKind::CredentialExpired)
            throw;
    }
    const QPointer<ImConnectionController> self(this);
    // If two reads fail with ticket A, the first forces a recovery. If ticket B is in place when
    // the second arrives, A no longer matches, and it just waits for the connection instead of
    // discarding B.
    if (m_session == start.ticket && !m_attempts->running())
        m_recoveryRequired = true;
    auto connecting = ensureConnected();
    co_await std::move(connecting);
    requireOwner(self);
    // Checked against the generation in which the read began, so a read is not repeated for
    // another account.
    requireAvailable(start.generation);
}

void ImConnectionController::logPhase(const QString &phase, std::optional<qint64> code) const
{
    NamedLog::imRecovery().line(QStringLiteral("phase=%1 code=%2 generation=%3 attempt=%4")
                                    .arg(phase)
                                    .arg(code.value_or(0))
                                    .arg(m_generation)
                                    .arg(m_retry->attempt()));
}

QCoro::Task<void> ImConnectionController::bounded(QCoro::Task<void> task, const QString &what)
{
    return withTimeout(std::move(task), m_clock, m_waitBound, what);
}

// Login attempts: the ready steps, joining and restarting attempts, one attempt over the SDK queue, and what its
// failures and its time-out lead to.

QCoro::Task<void> ImConnectionController::ensureReady(qint64 generation)
{
    // Works through the cases in order: join a running attempt, recover what is known to be
    // broken, accept an existing connection, log in, or ask the SDK why it is not connected. After
    // each wait owner and availability are checked again.
    const QPointer<ImConnectionController> self(this);
    requireAvailable(generation);
    if (m_attempts->runsFor(generation)) {
        auto pending = m_attempts->join();
        co_await std::move(pending);
        requireOwner(self);
        requireAvailable(generation);
    }
    // The zero margin means actually expired. A ticket without an expiry time does not trigger
    // this.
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
    // Nothing to recover in this generation yet, so this is a plain first login without a forced
    // ticket.
    if (!m_session || m_connectedGeneration != generation) {
        auto connecting = startLogin(false, m_generation, false);
        co_await std::move(connecting);
    } else {
        // A ticket is held but the connection is not up. An SDK that is logged out needs a new
        // login; otherwise waiting for the transport is enough.
        auto asking = m_probe->loginStatus();
        const ImSdkLoginStatus status = co_await std::move(asking);
        requireOwner(self);
        requireAvailable(generation);
        if (status == ImSdkLoginStatus::LoggedOut) {
            auto recovering = recoverSession(true);
            co_await std::move(recovering);
        } else {
            auto waiting = m_probe->waitForTransport(generation);
            co_await std::move(waiting);
        }
    }
    requireOwner(self);
    requireAvailable(generation);
    // Attempts may return without an error and without a connection, for instance when the app
    // went to the background. The state decides, not the absence of an exception.
    if (state() != ImConnectionState::Connected || m_recoveryRequired) {
        m_retry->schedule(true);
        throw ImClientException(imConnectionTexts::notRecovered(), std::nullopt, ImFailureKind::Transient);
    }
}

QCoro::Task<void> ImConnectionController::recoverSession(bool forceRefresh, bool allowPrefetched)
{
    return startLogin(forceRefresh, m_generation, true, allowPrefetched);
}

void ImConnectionController::recoverSilently(bool forceRefresh, bool allowPrefetched)
{
    if (!isCurrent(m_generation) || m_terminalFailure)
        return;
    // Set even in the background, where no login starts: foregroundCheck finds the flag on return
    // and recovers then.
    m_recoveryRequired = true;
    if (inForeground())
        fireAndForget(recoverSession(forceRefresh, allowPrefetched), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::startLogin(
    bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    // Returns without an error; callers that need a connection check the state afterwards.
    if (!isCurrent(generation) || !inForeground())
        co_return;
    if (m_terminalFailure)
        throw *m_terminalFailure;
    // A running reset already logs in with a new ticket, so a login beside it would compete for
    // the SDK.
    if (m_hardReset.isRunning()) {
        auto afterReset = startAfterHardReset(forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(afterReset);
        co_return;
    }
    // Set before the attempt, so that a failure leaves it standing; a successful login clears it.
    if (recovery || forceRefresh)
        m_recoveryRequired = true;
    const ImLoginAttempts::Request request { generation, m_credentialEpoch, forceRefresh, recovery, allowPrefetched };
    if (!m_attempts->running()) {
        auto attempt = m_attempts->start(request, [this, request](qint64 loginEpoch) {
            return boundedLogin(
                request.generation, loginEpoch, request.allowPrefetched, request.forceRefresh, request.recovery);
        });
        co_await std::move(attempt);
        co_return;
    }
    // The running attempt does not meet this request, for which the credential epoch and the
    // refresh flags are passed along. It is waited for, not interrupted, and then a new one
    // starts.
    if (m_attempts->mustRestartFor(request)) {
        auto again = retryAfterPending(m_attempts->join(), forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(again);
        co_return;
    }
    auto joined = m_attempts->join();
    co_await std::move(joined);
}

bool ImConnectionController::loginRunning() const
{
    return m_attempts->running();
}

QCoro::Task<void> ImConnectionController::joinLogin()
{
    return m_attempts->join();
}

QCoro::Task<void> ImConnectionController::startAfterHardReset(
    bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    const QPointer<ImConnectionController> self(this);
    try {
        // The empty function is there to join: startLogin comes here while a reset is running, and
        // the single flight hands out that run.
        auto reset = m_hardReset.run({});
        co_await std::move(reset);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The reset's own outcome was ignored above; what counts is whether it left a usable
    // connection.
    if (isCurrent(generation) && inForeground()
        && (state() != ImConnectionState::Connected || m_connectedGeneration != generation || m_recoveryRequired)) {
        auto again = startLogin(forceRefresh, generation, recovery, allowPrefetched);
        co_await std::move(again);
    }
}

QCoro::Task<void> ImConnectionController::retryAfterPending(
    QCoro::Task<void> pending, bool forceRefresh, qint64 generation, bool recovery, bool allowPrefetched)
{
    const QPointer<ImConnectionController> self(this);
    try {
        // The result of the older attempt does not matter here, since startLogin judges the
        // situation afresh, a terminal failure included.
        co_await std::move(pending);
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
    // Copied into the coroutine, because the error below is thrown even when the controller no
    // longer exists.
    const std::chrono::milliseconds limit = m_waitBound;
    bool timedOut = false;
    try {
        auto attempt = withTimeout(performLogin(generation, allowPrefetched, loginEpoch, forceRefresh, recovery),
            m_clock, limit, QStringLiteral("IM login"));
        co_await std::move(attempt);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (timedOut) {
        // The timed-out attempt is made stale and a hard reset begins; those waiting for this
        // login still get the TimeoutError.
        if (self)
            handleLoginTimeout(generation, loginEpoch);
        throw TimeoutError(limit, QStringLiteral("IM login"));
    }
}

QCoro::Task<void> ImConnectionController::performLogin(
    qint64 generation, bool allowPrefetched, qint64 loginEpoch, bool forceRefresh, bool recovery)
{
    const QPointer<ImConnectionController> self(this);
    if (!isCurrentAttempt(generation, loginEpoch))
        co_return;
    // Compared after the login. If it was 3 here and an expiry event raised it to 4, the ticket
    // just used may be void, and the attempt ends in Reconnecting with a retry instead of
    // Connected.
    const qint64 credentialEpoch = m_credentialEpoch;
    setState(recovery ? ImConnectionState::Reconnecting : ImConnectionState::Connecting);
    const auto stillCurrent = [this, self, generation, loginEpoch] {
        return self && isCurrentAttempt(generation, loginEpoch);
    };
    const auto stillOn = [this, &stillCurrent] { return stillCurrent() && inForeground(); };
    std::exception_ptr failure;
    try {
        try {
            // The previous identity's cleanup has to end before the new login. Whether it
            // succeeded does not matter here.
            auto cleanup = m_sdk->lastCleanup();
            co_await std::move(cleanup);
        } catch (...) {
        }
        if (!stillOn())
            co_return;
        // The prefetched ticket is not wanted, but its request is still running; waiting keeps two
        // ticket requests from overlapping.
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
        // Called before the login, so that it also holds when the login fails or is abandoned.
        m_sdk->requirePushCleanup();
        // The first callback reads m_session when logIn calls it, not now: it is true for a
        // recovery that still holds a ticket. The second lets the SDK steps notice that the
        // attempt went stale.
        auto loggingIn = m_sdk->logIn(ticket, [this, self, recovery] { return self && recovery && m_session; },
            stillCurrent);
        const bool loggedIn = co_await std::move(loggingIn);
        // Unlike the checks above this does not ask for the foreground: a login that completed
        // while the app went to the background is still recorded.
        if (!self || !loggedIn || !isCurrentAttempt(generation, loginEpoch) || m_terminalFailure)
            co_return;
        m_push->setRecipient(ticket.imUserId);
        m_push->bindApp(ticket);
        m_session = ticket;
        m_timers->dropPrefetched();
        // Recorded before Connected is published, because the handlers of client states and the
        // ready check compare it with the generation.
        m_connectedGeneration = generation;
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
    // With the controller gone no member may be touched. Known failures end quietly and an
    // unexpected one becomes the general login text.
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
        ImAttemptFailure::Phases { QStringLiteral("login"), QStringLiteral("session"), QStringLiteral("login_unknown"),
            imConnectionTexts::loginFailed(), ImFailureKind::Unknown });
}

QCoro::Task<ImSession> ImConnectionController::loginTicket(bool forceRefresh, bool allowPrefetched)
{
    // A prefetched ticket serves a forced refresh only, and takeFresh may have none to give; then
    // the repository is asked.
    if (forceRefresh && allowPrefetched) {
        if (std::optional<ImSession> prefetched = m_timers->takeFresh())
            co_return *prefetched;
    }
    const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
    auto creating = repository->createSession(forceRefresh);
    co_return co_await std::move(creating);
}

// Logs the failure, then schedules a retry or stops recovery. It ends by throwing whenever the
// verdict passes something on, so code after a call may not run.
void ImConnectionController::handleAttemptFailure(
    std::exception_ptr failure, bool current, const ImAttemptFailure::Phases &phases)
{
    const ImAttemptFailure::Verdict verdict = ImAttemptFailure::judge(failure, current, phases);
    if (verdict.next != ImAttemptFailure::Next::quiet)
        logPhase(verdict.phase, verdict.code);
    if (verdict.next == ImAttemptFailure::Next::retry) {
        setState(ImConnectionState::Reconnecting);
        m_retry->schedule(true);
    } else if (verdict.next == ImAttemptFailure::Next::stop) {
        stopRecovery(*verdict.terminal);
    }
    if (verdict.passedOn)
        std::rethrow_exception(verdict.passedOn);
}

void ImConnectionController::handleLoginTimeout(qint64 generation, qint64 loginEpoch)
{
    if (!isCurrentAttempt(generation, loginEpoch))
        return;
    // Renewed after the check above, which needs the old epoch. From here on the abandoned login
    // can no longer record its ticket or change the state.
    m_attempts->renewEpoch();
    m_recoveryRequired = true;
    setState(ImConnectionState::Reconnecting);
    logPhase(QStringLiteral("login_timeout"), std::nullopt);
    hardResetSilently(generation);
}

void ImConnectionController::stopRecovery(const ImClientException &failure)
{
    logPhase(QStringLiteral("terminal"), failure.code());
    // Blocks startLogin, hard resets and client states until handleSessionChange clears it.
    m_terminalFailure = failure;
    m_retry->cancel();
    m_timers->cancel();
    setState(ImConnectionState::Failed);
}

// The hard reset of the chat SDK with a new ticket: single-flight, bounded by the wait bound. The SDK steps
// themselves run in the SDK identity's queue.

QCoro::Task<void> ImConnectionController::hardResetAndLogin(qint64 generation)
{
    if (!isCurrent(generation) || !inForeground())
        co_return;
    if (m_terminalFailure)
        throw *m_terminalFailure;
    // The epoch is renewed inside the factory, so only a reset that really starts outdates the
    // running login. A caller that joins leaves the reset under way valid.
    auto joined = m_hardReset.run([this, generation] { return boundedHardReset(generation, m_attempts->renewEpoch()); });
    co_await std::move(joined);
}

void ImConnectionController::hardResetSilently(qint64 generation)
{
    fireAndForget(hardResetAndLogin(generation), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::boundedHardReset(qint64 generation, qint64 loginEpoch)
{
    const QPointer<ImConnectionController> self(this);
    const std::chrono::milliseconds limit = m_waitBound;
    bool timedOut = false;
    try {
        auto reset = withTimeout(
            performHardResetAndLogin(generation, loginEpoch), m_clock, limit, QStringLiteral("IM SDK reset"));
        co_await std::move(reset);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (!timedOut)
        co_return;
    // A reset that ran out of time is followed by a scheduled retry, not by another reset at once.
    // The new epoch shuts out its late result.
    if (self && isCurrentAttempt(generation, loginEpoch)) {
        m_attempts->renewEpoch();
        logPhase(QStringLiteral("sdk_reset_timeout"), std::nullopt);
        setState(ImConnectionState::Reconnecting);
        m_retry->schedule(true);
    }
    throw TimeoutError(limit, QStringLiteral("IM SDK reset"));
}

QCoro::Task<void> ImConnectionController::performHardResetAndLogin(qint64 generation, qint64 loginEpoch)
{
    const QPointer<ImConnectionController> self(this);
    if (!isCurrentAttempt(generation, loginEpoch))
        co_return;
    m_recoveryRequired = true;
    setState(ImConnectionState::Reconnecting);
    const auto stillCurrent = [this, self, generation, loginEpoch] {
        return self && isCurrentAttempt(generation, loginEpoch);
    };
    const auto stillOn = [this, &stillCurrent] { return stillCurrent() && inForeground(); };
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
        // A reset requests a new ticket and does not look at the prefetched one.
        auto creating = repository->createSession(true);
        const ImSession ticket = co_await std::move(creating);
        if (!stillOn())
            co_return;
        m_push->beginLogin();
        m_sdk->requirePushCleanup();
        ImSdkIdentity &sdk = *m_sdk;
        // Queued behind other SDK steps, so the check travels along: the attempt may have gone
        // stale by the time its turn comes.
        auto queued = sdk.serialize([&sdk, ticket, stillCurrent] { return sdk.resetAndLogIn(ticket, stillCurrent); });
        co_await std::move(queued);
        // In the background nothing is recorded here. m_recoveryRequired is still set, so the
        // check on return logs in again.
        if (!stillOn())
            co_return;
        m_push->setRecipient(ticket.imUserId);
        m_push->bindApp(ticket);
        m_session = ticket;
        m_timers->dropPrefetched();
        m_connectedGeneration = generation;
        m_recoveryRequired = false;
        m_probe->resetFailures();
        m_retry->resetAttempts();
        m_retry->cancel();
        setState(ImConnectionState::Connected);
        m_timers->schedule(ticket, generation);
        syncNotificationPreferences(generation, ImPreferenceSyncTrigger::SdkReset);
    } catch (...) {
        failure = std::current_exception();
    }
    // A stale reset ends quietly, whatever failed.
    if (failure && self && isCurrentAttempt(generation, loginEpoch)) {
        handleAttemptFailure(failure, true,
            ImAttemptFailure::Phases { QStringLiteral("sdk_reset"), QStringLiteral("sdk_reset_session"),
                QStringLiteral("sdk_reset_unknown"), imConnectionTexts::resetFailed(), ImFailureKind::Transient });
    }
}

// The check when the app comes back, and the own-profile and notification-preference syncs after a connect.

bool ImConnectionController::inForeground() const
{
    return m_lifecycle->inForeground();
}

void ImConnectionController::foregroundChanged(bool foreground)
{
    // Going to the background cancels the timers and retries. Coming back restarts nothing here;
    // foregroundCheck sets the ticket timers again once it finds the login still good.
    m_push->setForeground(foreground);
    if (foreground)
        return;
    m_profile->cancelRetry();
    m_retry->cancel();
    m_timers->cancel();
}

QCoro::Task<void> ImConnectionController::recoverOnForeground()
{
    return m_lifecycle->recover();
}

QCoro::Task<void> ImConnectionController::foregroundCheck()
{
    const QPointer<ImConnectionController> self(this);
    const qint64 generation = m_generation;
    if (!isCurrent(generation) || m_terminalFailure)
        co_return;
    if (m_attempts->running() || m_recoveryRequired) {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        co_return;
    }
    if (!m_session || m_connectedGeneration != generation) {
        ensureConnectedSilently();
        co_return;
    }
    // A copy to compare with after the wait: if another login has replaced the ticket meanwhile,
    // this check has nothing left to decide.
    const std::optional<ImSession> held = m_session;
    auto asking = m_probe->loginStatus();
    const ImSdkLoginStatus status = co_await std::move(asking);
    if (!self || !isCurrent(generation) || !inForeground() || m_session != held || m_terminalFailure)
        co_return;
    // An expired ticket is replaced whatever status the SDK reports, and a prefetched one may be
    // used.
    if (!isFresh(held, 0s)) {
        auto recovering = recoverSession(true, true);
        co_await std::move(recovering);
        co_return;
    }
    if (status == ImSdkLoginStatus::LoggedOut) {
        auto recovering = recoverSession(true);
        co_await std::move(recovering);
        co_return;
    }
    if (status == ImSdkLoginStatus::LoggingIn)
        setState(ImConnectionState::Reconnecting);
    // Without a clear status a retry is scheduled, unless the state is already Connected; then the
    // existing connection is kept.
    if (status == ImSdkLoginStatus::Unknown && state() != ImConnectionState::Connected) {
        m_retry->schedule(false, true);
        co_return;
    }
    m_timers->schedule(*held, generation);
    m_profile->sync();
    syncNotificationPreferences(generation, ImPreferenceSyncTrigger::Foreground);
}

void ImConnectionController::syncNotificationPreferences(qint64 generation, ImPreferenceSyncTrigger trigger)
{
    m_profile->sync();
    // Requires the settled state, so callers publish Connected first. The test is repeated during
    // the push side's work, which may outlast the connection.
    const auto mayGoOn = [this, generation] { return isCurrent(generation) && inForeground() && isSettled(); };
    if (!mayGoOn())
        return;
    const QPointer<ImConnectionController> self(this);
    // self is tested before mayGoOn, which uses the controller directly and must not run after its
    // end.
    fireAndForget(m_push->syncPreferences(m_client, trigger, [self, mayGoOn] { return self && mayGoOn(); }),
        [](std::exception_ptr) {});
}
