// Around a connection rather than inside a login: pausing in the background, the check when the app comes back,
// and the own-profile and notification-preference syncs after a connect.

#include "services/im/im_connection_controller.h"

#include "async/fire_and_forget.h"
#include "services/im/im_connection_push_side.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_own_profile_sync.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_session_timers.h"
#include "services/im/im_transport_probe.h"

using namespace std::chrono_literals;

// Stops recovery work when the app goes to the background and decides what the connection needs
// when it returns. pauseRecovery clears m_foreground, which startLogin and the retry and prefetch
// callbacks test before they act. recoverOnForeground runs foregroundCheck through
// trackForegroundRecovery, and overlapping callers share that one run. The check looks at local
// state first, then asks for the SDK login status, and restarts timers and syncs when no new login
// is needed.
void ImConnectionController::pauseRecovery()
{
    m_foreground = false;
    m_push->setForeground(false);
    m_profile->cancelRetry();
    m_retry->cancel();
    m_timers->cancel();
}

QCoro::Task<void> ImConnectionController::recoverOnForeground()
{
    m_foreground = true;
    m_push->setForeground(true);
    if (m_foregroundRecovery) {
        auto joined = m_foregroundRecovery->wait();
        co_await std::move(joined);
        co_return;
    }
    m_retry->resetAttempts();
    const quint64 run = ++m_foregroundRecoveryRun;
    SharedTask<void> recovery(trackForegroundRecovery(run));
    // A QCoro task starts at once, so the run may already have ended in the line above, after its
    // own reset of the slot. Storing it then would leave a finished task there, and later callers
    // would join it without a new check.
    if (!recovery.isFinished())
        m_foregroundRecovery = recovery;
    auto joined = recovery.wait();
    co_await std::move(joined);
}

QCoro::Task<void> ImConnectionController::trackForegroundRecovery(quint64 run)
{
    const QPointer<ImConnectionController> self(this);
    try {
        auto checking = bounded(foregroundCheck(), QStringLiteral("IM foreground recovery"));
        co_await std::move(checking);
    } catch (...) {
        // The connection's own failures are logged where they happen; the recovery never fails.
    }
    // The run number keeps an older run from emptying a slot that a newer one has filled.
    if (self && m_foregroundRecoveryRun == run)
        m_foregroundRecovery.reset();
}

QCoro::Task<void> ImConnectionController::foregroundCheck()
{
    const QPointer<ImConnectionController> self(this);
    const qint64 generation = m_generation;
    if (!isCurrent(generation) || m_terminalFailure)
        co_return;
    if (m_pendingLogin || m_recoveryRequired) {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        co_return;
    }
    if (!m_session || m_connectedGeneration != generation) {
        ensureConnectedSilently();
        co_return;
    }
    // Copied so that the ticket can be compared after the wait: if a login replaced it meanwhile,
    // the answer no longer applies.
    const std::optional<ImSession> held = m_session;
    auto asking = m_probe->loginStatus();
    const ImSdkLoginStatus status = co_await std::move(asking);
    if (!self || !isCurrent(generation) || !m_foreground || m_session != held || m_terminalFailure)
        co_return;
    // Expiry is tested before the status, so an expired ticket is renewed even if the SDK still
    // reports a login. A prefetched ticket may serve here.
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
    if (status == ImSdkLoginStatus::Unknown && state() != ImConnectionState::Connected) {
        m_retry->schedule(false, true);
        co_return;
    }
    m_timers->schedule(*held, generation);
    m_profile->sync();
    syncNotificationPreferences(generation, ImPreferenceSyncTrigger::Foreground);
}

// The profile sync starts even when the preference sync is held back. The callback tests self
// before mayGoOn, because mayGoOn holds a plain this pointer.
void ImConnectionController::syncNotificationPreferences(qint64 generation, ImPreferenceSyncTrigger trigger)
{
    m_profile->sync();
    const auto mayGoOn = [this, generation] { return isCurrent(generation) && m_foreground && isSettled(); };
    if (!mayGoOn())
        return;
    const QPointer<ImConnectionController> self(this);
    fireAndForget(m_push->syncPreferences(m_client, trigger, [self, mayGoOn] { return self && mayGoOn(); }),
        [](std::exception_ptr) {});
}
