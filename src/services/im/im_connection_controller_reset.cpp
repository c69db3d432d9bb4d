// The hard reset of the chat SDK with a new ticket: single-flight, bounded by the wait bound, and what its outcome
// does to the connection. The SDK steps themselves run in the SDK identity's queue.

#include "services/im/im_connection_controller.h"

#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_sdk_identity.h"
#include "services/im/im_session_timers.h"
#include "services/im/im_transport_probe.h"

// Replaces the SDK login by resetting the SDK with a newly requested ticket. hardResetAndLogin
// lets overlapping callers join one run, boundedHardReset limits its time, and
// performHardResetAndLogin does the work and records the session. It shares m_loginEpoch with
// normal logins, so starting a reset makes a running login stale. While m_pendingHardReset is set,
// startLogin waits for it instead of logging in.
QCoro::Task<void> ImConnectionController::hardResetAndLogin(qint64 generation)
{
    if (!isCurrent(generation) || !m_foreground)
        co_return;
    if (m_terminalFailure)
        throw *m_terminalFailure;
    if (m_pendingHardReset) {
        auto joined = m_pendingHardReset->wait();
        co_await std::move(joined);
        co_return;
    }
    // After a login time-out the epoch rises twice: from 7 to 8 in handleLoginTimeout, then to 9
    // here.
    const qint64 loginEpoch = ++m_loginEpoch;
    const quint64 run = ++m_pendingHardResetRun;
    SharedTask<void> reset(tracked(boundedHardReset(generation, loginEpoch), m_pendingHardReset, m_pendingHardResetRun, run));
    // A reset that ended without suspending has already emptied the slot and must not be put back
    // into it.
    if (!reset.isFinished())
        m_pendingHardReset = reset;
    auto joined = reset.wait();
    co_await std::move(joined);
}

// The failure is dropped because no caller waits for it; state and retry have been set inside the
// reset by then.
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
        auto reset = imBoundedWait(
            performHardResetAndLogin(generation, loginEpoch), m_clock, limit, QStringLiteral("IM SDK reset"));
        co_await std::move(reset);
    } catch (const TimeoutError &) {
        timedOut = true;
    }
    if (!timedOut)
        co_return;
    // A reset that was overtaken leaves the state to its successor, but those who wait for it
    // still get the time-out.
    if (self && isCurrentAttempt(generation, loginEpoch)) {
        // Makes the late steps stale, so an SDK answer after the limit cannot set Connected.
        ++m_loginEpoch;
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
    const auto stillOn = [this, &stillCurrent] { return stillCurrent() && m_foreground; };
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImSessionRepository> repository = m_ref.read(imSessionRepositoryProvider);
        // The ticket is requested before the SDK is touched, so a failed request leaves the
        // existing SDK login as it was.
        auto creating = repository->createSession(true);
        const ImSession ticket = co_await std::move(creating);
        if (!stillOn())
            co_return;
        m_push->beginLogin();
        m_sdk->requirePushCleanup();
        ImSdkIdentity &sdk = *m_sdk;
        // The step goes through the SDK queue so that it does not overlap other queued SDK work.
        // It holds its own copy of the ticket, and stillCurrent is passed along to the reset.
        auto queued = sdk.serialize([&sdk, ticket, stillCurrent] { return sdk.resetAndLogIn(ticket, stillCurrent); });
        co_await std::move(queued);
        if (!stillOn())
            co_return;
        m_push->setRecipient(ticket.imUserId);
        m_push->bindApp(ticket);
        m_session = ticket;
        m_timers->dropPrefetched();
        // From here the session counts for this generation. The recovery mark, the failure counts
        // and the waiting retry are cleared before Connected is set, so nothing left from the old
        // login starts another one.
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
        // The failure was caught for a current attempt, so this call sets the state and throws.
        // The exception passes through boundedHardReset and tracked to the waiters.
        handleAttemptFailure(failure, true,
            FailurePhases { QStringLiteral("sdk_reset"), QStringLiteral("sdk_reset_session"),
                QStringLiteral("sdk_reset_unknown"), imConnectionTexts::resetFailed(), ImFailureKind::Transient });
    }
}
