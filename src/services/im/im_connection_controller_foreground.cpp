// Around a connection rather than inside a login: pausing in the background, the check when the app comes back,
// the push of the own nickname and avatar into the chat profile, and the notification-preference sync after a
// connect.

#include "services/im/im_connection_controller.h"

#include "async/fire_and_forget.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_wait.h"
#include "services/im/im_preference_sync_trigger.h"
#include "utils/clock_timer.h"

using namespace std::chrono_literals;

void ImConnectionController::pauseRecovery()
{
    m_foreground = false;
    setPreferenceForeground(false);
    dropTimer(m_profileRetryTimer);
    cancelRetry();
    cancelSessionTimers();
}

QCoro::Task<void> ImConnectionController::recoverOnForeground()
{
    m_foreground = true;
    setPreferenceForeground(true);
    if (m_foregroundRecovery) {
        auto joined = m_foregroundRecovery->wait();
        co_await std::move(joined);
        co_return;
    }
    m_retryAttempt = 0;
    const quint64 run = ++m_foregroundRecoveryRun;
    SharedTask<void> recovery(trackForegroundRecovery(run));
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
    const std::optional<ImSession> held = m_session;
    auto asking = loginStatus();
    const ImSdkLoginStatus status = co_await std::move(asking);
    if (!self || !isCurrent(generation) || !m_foreground || !heldTicketIs(held) || m_terminalFailure)
        co_return;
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
        scheduleRetry(false, true);
        co_return;
    }
    scheduleSessionTimers(*held, generation);
    syncOwnProfile();
    syncNotificationPreferences(generation, ImPreferenceSyncTrigger::Foreground);
}

std::optional<ImOwnProfileKey> ImConnectionController::ownProfileKey() const
{
    if (m_disposed || !m_ref.mounted())
        return std::nullopt;
    const std::optional<QNUser> user = m_ref.read(qnCurrentUserProvider);
    if (!user)
        return std::nullopt;
    const std::optional<SessionState> session = m_ref.read(sessionStoreProvider);
    if (imConnectionAccountKey(session) != QStringLiteral("sub:") + user->id)
        return std::nullopt;
    return ImOwnProfileKey { m_generation, user->id, user->profileVersion, user->nickname, user->avatarUrl };
}

void ImConnectionController::syncOwnProfile()
{
    if (m_disposed || !m_foreground || m_profileSyncInFlight || state() != ImConnectionState::Connected
        || m_recoveryRequired)
        return;
    const qint64 generation = m_generation;
    const std::optional<ImOwnProfileKey> key = ownProfileKey();
    if (!key || key == m_syncedProfileKey || !isCurrent(generation))
        return;
    m_profileSyncInFlight = true;
    fireAndForget(pushOwnProfile(generation, *key), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConnectionController::pushOwnProfile(qint64 generation, ImOwnProfileKey key)
{
    const QPointer<ImConnectionController> self(this);
    std::exception_ptr failure;
    try {
        auto queued = serializeSdk([this, generation, key] { return ownProfileStep(generation, key); });
        co_await std::move(queued);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_profileSyncFailures = 0;
    } else {
        bool retryable = true;
        try {
            std::rethrow_exception(failure);
        } catch (const ImClientException &clientFailure) {
            retryable = clientFailure.kind() != ImFailureKind::Configuration
                && clientFailure.kind() != ImFailureKind::AccountRejected;
        } catch (...) {
        }
        if (retryable && isCurrent(generation) && m_foreground) {
            const std::chrono::seconds delay = retryDelay(m_profileSyncFailures);
            ++m_profileSyncFailures;
            dropTimer(m_profileRetryTimer);
            m_profileRetryTimer = startTimer(delay, [this] {
                dropTimer(m_profileRetryTimer);
                syncOwnProfile();
            });
        }
    }
    m_profileSyncInFlight = false;
    if (!m_disposed && ownProfileKey() != key)
        syncOwnProfile();
}

QCoro::Task<void> ImConnectionController::ownProfileStep(qint64 generation, ImOwnProfileKey key)
{
    const QPointer<ImConnectionController> self(this);
    if (!isCurrent(generation) || !m_foreground || ownProfileKey() != key || state() != ImConnectionState::Connected
        || m_recoveryRequired || !m_client)
        co_return;
    const std::shared_ptr<ImChatClient> client = m_client;
    auto updating = client->updateSelfProfile(key.avatarUrl.value_or(QString()), key.nickname.value_or(QString()));
    co_await std::move(updating);
    if (self && isCurrent(generation))
        m_syncedProfileKey = key;
}

void ImConnectionController::syncNotificationPreferences(qint64 generation, ImPreferenceSyncTrigger trigger)
{
    syncOwnProfile();
    const auto mayGoOn = [this, generation] {
        return isCurrent(generation) && m_foreground && !m_recoveryRequired
            && state() == ImConnectionState::Connected;
    };
    if (!mayGoOn())
        return;
    const QPointer<ImConnectionController> self(this);
    fireAndForget(runPreferenceSync(trigger, [self, mayGoOn] { return self && mayGoOn(); }),
        [](std::exception_ptr) {});
}
