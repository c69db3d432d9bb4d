#pragma once

#include "async/serial_queue.h"
#include "async/shared_task.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_event.h"
#include "models/im/im_login_status.h"
#include "models/im/im_session.h"
#include "providers/broadcast.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "services/im/im_connection_account_key.h"

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Clock;
class ClockTimer;
class ImChatClient;
struct SessionState;
enum class ImPreferenceSyncTrigger;

// The one owner of the chat connection: decides when the chat client may be logged in (an authenticated session,
// no sign-out running, past onboarding, the app in the foreground), fetches the login ticket, logs in, retries,
// renews the ticket before it expires, resets a stuck SDK and logs the old identity out when the account changes.
// Every chat operation elsewhere runs after ensureConnected() or through readWhenConnected(). Stale work is dropped
// by counters, never by locks: the generation (session), the login epoch (one attempt), the credential epoch and
// the retry token are re-checked after every wait.
class ImConnectionController final : public StateHolder<ImConnectionState> {
    Q_OBJECT

public:
    static constexpr int kMaxRetries = 5;

    // Built by imConnectionStateProvider; reads and listens to the container through `ref`.
    explicit ImConnectionController(Ref ref);
    ~ImConnectionController() override;

    // Completes once the chat client is connected under the current session; fails with an ImClientException.
    [[nodiscard]] QCoro::Task<void> ensureConnected();
    // Runs the operation once connected; runs it once more after a reconnect when it failed with
    // credentialExpired.
    template<typename T> [[nodiscard]] QCoro::Task<T> readWhenConnected(std::function<QCoro::Task<T>()> operation);
    // Ends the chat identity (the sign-out's chat step): cancels everything and logs the SDK out.
    [[nodiscard]] QCoro::Task<void> disconnect();
    // The foreground check after the app came back; joined while one runs; never fails.
    [[nodiscard]] QCoro::Task<void> recoverOnForeground();
    // Whether a renewed ticket fetched ahead of the expiry waits to be used.
    [[nodiscard]] bool holdsPrefetchedSession() const { return m_prefetchedSession.has_value(); }

private:
    struct ReadStart {
        qint64 generation = 0;
        std::optional<ImSession> ticket;
    };

    // Predicates and checks.
    [[nodiscard]] bool mayConnect(const SessionState &state) const;
    [[nodiscard]] bool isCurrent(qint64 generation) const;
    [[nodiscard]] bool isCurrentAttempt(qint64 generation, qint64 loginEpoch) const;
    [[nodiscard]] bool isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin) const;
    void requireAvailable(qint64 generation) const;
    static void requireOwner(const QPointer<ImConnectionController> &self);
    [[nodiscard]] bool heldTicketIs(const std::optional<ImSession> &ticket) const;

    // Building and the outside signals.
    void build();
    void handleSessionChange(const std::optional<SessionState> &previous, const SessionState &next);
    void handleBarrierRaised();
    void handleClientState(ImConnectionState state);
    void handleClientEvent(const ImEvent &event);
    void dispose();

    // Login (im_connection_controller_login.cpp).
    [[nodiscard]] QCoro::Task<void> ensureReady(qint64 generation);
    [[nodiscard]] QCoro::Task<void> startLogin(bool forceRefresh, qint64 generation, bool recovery,
        bool allowPrefetched = false);
    [[nodiscard]] QCoro::Task<void> startAfterHardReset(bool forceRefresh, qint64 generation, bool recovery,
        bool allowPrefetched);
    [[nodiscard]] QCoro::Task<void> trackLogin(QCoro::Task<void> attempt, quint64 run);
    [[nodiscard]] QCoro::Task<void> retryAfterPending(SharedTask<void> pending, bool forceRefresh, qint64 generation,
        bool recovery, bool allowPrefetched);
    [[nodiscard]] QCoro::Task<void> boundedLogin(qint64 generation, qint64 loginEpoch, bool allowPrefetched,
        bool forceRefresh, bool recovery);
    [[nodiscard]] QCoro::Task<void> performLogin(qint64 generation, bool allowPrefetched, qint64 loginEpoch,
        bool forceRefresh, bool recovery);
    [[nodiscard]] QCoro::Task<ImSession> loginTicket(bool forceRefresh, bool allowPrefetched);
    [[nodiscard]] QCoro::Task<bool> loginOnSdk(qint64 generation, qint64 loginEpoch, ImSession ticket, bool recovery);
    [[nodiscard]] QCoro::Task<void> loginSteps(qint64 generation, qint64 loginEpoch, ImSession ticket, bool recovery,
        std::shared_ptr<bool> loggedIn);
    void handleLoginFailure(std::exception_ptr failure, qint64 generation, qint64 loginEpoch);
    void handleLoginTimeout(qint64 generation, qint64 loginEpoch);
    void stopRecovery(const ImClientException &failure);
    void ensureConnectedSilently();
    void recoverSilently(bool forceRefresh, bool allowPrefetched = false);
    [[nodiscard]] QCoro::Task<void> recoverSession(bool forceRefresh, bool allowPrefetched = false);
    [[nodiscard]] QCoro::Task<ReadStart> beginRead();
    [[nodiscard]] QCoro::Task<void> prepareReadRetry(ReadStart start, std::exception_ptr failure);

    // Retries and session timers (im_connection_controller_timers.cpp).
    void scheduleRetry(bool forceRefresh, bool inspectOnly = false);
    void cancelRetry();
    void scheduleSessionTimers(const ImSession &ticket, qint64 generation);
    void cancelSessionTimers();
    void prefetchSession(qint64 generation);
    [[nodiscard]] QCoro::Task<void> runPrefetch(qint64 generation, qint64 credentialEpoch,
        std::optional<ImSession> held, quint64 run);
    [[nodiscard]] std::optional<ImSession> takeFreshPrefetchedSession();
    [[nodiscard]] std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds delay, std::function<void()> fire);
    static void dropTimer(std::unique_ptr<ClockTimer> &timer);
    // 1, 3, 10, 30 and 60 seconds for attempts 0 to 4 and beyond.
    [[nodiscard]] static std::chrono::seconds retryDelay(int attempt);

    // Hard reset, probe and the transport wait (im_connection_controller_reset.cpp).
    [[nodiscard]] QCoro::Task<void> hardResetAndLogin(qint64 generation);
    [[nodiscard]] QCoro::Task<void> trackHardReset(QCoro::Task<void> reset, quint64 run);
    [[nodiscard]] QCoro::Task<void> boundedHardReset(qint64 generation, qint64 loginEpoch);
    [[nodiscard]] QCoro::Task<void> hardResetSteps(qint64 generation, qint64 loginEpoch, ImSession ticket);
    [[nodiscard]] QCoro::Task<void> performHardResetAndLogin(qint64 generation, qint64 loginEpoch);
    void handleHardResetFailure(std::exception_ptr failure, qint64 generation, qint64 loginEpoch);
    void hardResetSilently(qint64 generation);
    void inspectTransportFailure();
    [[nodiscard]] QCoro::Task<void> runTransportProbe(qint64 generation);
    [[nodiscard]] QCoro::Task<ImSdkLoginStatus> loginStatus();
    [[nodiscard]] QCoro::Task<void> waitForTransport(qint64 generation);

    // Identity clean-up and the SDK queue (im_connection_controller_identity.cpp).
    [[nodiscard]] QCoro::Task<void> cleanIdentity();
    [[nodiscard]] QCoro::Task<void> cleanIdentitySteps();
    void queueIdentityCleanup();
    [[nodiscard]] QCoro::Task<void> serializeSdk(std::function<QCoro::Task<void>()> operation);
    [[nodiscard]] QCoro::Task<void> bindReadCache(ImSession ticket);

    // Push binding, push recipient and preference sync.
    void beginPushBinding();
    void completePushBinding(const ImSession &ticket);
    void setPushRecipient(std::optional<QString> imUserId);
    void setPreferenceForeground(bool foreground);
    [[nodiscard]] QCoro::Task<void> waitForPreferenceWrites();
    [[nodiscard]] QCoro::Task<void> cleanPushRegistration();
    [[nodiscard]] static std::optional<qint64> pushCleanupFailureCode(std::exception_ptr failure);
    [[nodiscard]] QCoro::Task<void> runPreferenceSync(ImPreferenceSyncTrigger trigger, std::function<bool()> go);

    // Foreground and own profile (im_connection_controller_foreground.cpp).
    void pauseRecovery();
    [[nodiscard]] QCoro::Task<void> trackForegroundRecovery(quint64 run);
    [[nodiscard]] QCoro::Task<void> foregroundCheck();
    void syncOwnProfile();
    [[nodiscard]] QCoro::Task<void> pushOwnProfile(qint64 generation, ImOwnProfileKey key);
    [[nodiscard]] QCoro::Task<void> ownProfileStep(qint64 generation, ImOwnProfileKey key);
    [[nodiscard]] std::optional<ImOwnProfileKey> ownProfileKey() const;
    void syncNotificationPreferences(qint64 generation, ImPreferenceSyncTrigger trigger);

    void logPhase(const QString &phase, std::optional<qint64> code) const;
    [[nodiscard]] QCoro::Task<void> bounded(QCoro::Task<void> task, const QString &what);

    Ref m_ref;
    std::shared_ptr<ImChatClient> m_client;
    Clock &m_clock;
    std::chrono::milliseconds m_waitBound;

    BroadcastConnection m_stateSubscription;
    BroadcastConnection m_eventSubscription;
    QMetaObject::Connection m_resumeConnection;
    QMetaObject::Connection m_backgroundConnection;
    std::unique_ptr<ClockTimer> m_prefetchTimer;
    std::unique_ptr<ClockTimer> m_reloginTimer;
    std::unique_ptr<ClockTimer> m_retryTimer;
    SharedTask<void> m_identityCleanup;
    std::optional<SharedTask<void>> m_pendingLogin;
    quint64 m_pendingLoginRun = 0;
    std::optional<SharedTask<void>> m_pendingHardReset;
    quint64 m_pendingHardResetRun = 0;
    bool m_pendingLoginForced = false;
    bool m_pendingLoginAllowsPrefetched = false;
    bool m_foreground = true;
    qint64 m_generation = 0;
    qint64 m_pendingLoginGeneration = -1;
    qint64 m_connectedGeneration = -1;
    int m_retryAttempt = 0;
    qint64 m_retryToken = 0;
    std::optional<ImSession> m_session;
    std::optional<ImSession> m_prefetchedSession;
    bool m_disposed = false;
    bool m_sdkLogoutPending = false;
    bool m_pushCleanupPending = true;
    bool m_recoveryRequired = false;
    std::optional<ImClientException> m_terminalFailure;
    SerialQueue m_sdkQueue;
    std::optional<SharedTask<void>> m_foregroundRecovery;
    quint64 m_foregroundRecoveryRun = 0;
    std::optional<SharedTask<void>> m_prefetch;
    quint64 m_prefetchRun = 0;
    qint64 m_credentialEpoch = 0;
    qint64 m_pendingLoginCredentialEpoch = -1;
    qint64 m_loginEpoch = 0;
    int m_transportProbeFailures = 0;
    std::unique_ptr<ClockTimer> m_profileRetryTimer;
    bool m_profileSyncInFlight = false;
    std::optional<ImOwnProfileKey> m_syncedProfileKey;
    int m_profileSyncFailures = 0;
};

template<typename T>
QCoro::Task<T> ImConnectionController::readWhenConnected(std::function<QCoro::Task<T>()> operation)
{
    using Outcome = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
    const QPointer<ImConnectionController> self(this);
    auto starting = beginRead();
    const ReadStart start = co_await std::move(starting);
    requireOwner(self);
    for (int run = 0;; ++run) {
        Outcome outcome {};
        std::exception_ptr failure;
        try {
            auto running = operation();
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                outcome = true;
            } else {
                outcome.emplace(co_await std::move(running));
            }
        } catch (const ImClientException &) {
            failure = std::current_exception();
        }
        requireOwner(self);
        requireAvailable(start.generation);
        if (!failure) {
            if constexpr (std::is_void_v<T>)
                co_return;
            else
                co_return std::move(*outcome);
        }
        if (run > 0)
            std::rethrow_exception(failure);
        // Rethrows unless the failure asks for a new ticket; otherwise reconnects with one.
        auto reconnecting = prepareReadRetry(start, failure);
        co_await std::move(reconnecting);
        requireOwner(self);
    }
}
