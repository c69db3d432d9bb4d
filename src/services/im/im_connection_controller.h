#pragma once

#include "async/single_flight.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_event.h"
#include "models/im/im_login_status.h"
#include "models/im/im_session.h"
#include "providers/broadcast.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "services/im/im_attempt_failure.h"
#include "services/im/im_connection_host.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Clock;
class ImChatClient;
class ImConnectionPushSide;
class ImConnectionRetry;
class ImForegroundRecovery;
class ImLoginAttempts;
class ImOwnProfileSync;
class ImSdkIdentity;
class ImSessionTimers;
class ImTransportProbe;
struct SessionState;
enum class ImPreferenceSyncTrigger;

// The one owner of the chat connection: decides when the chat client may be logged in (an authenticated session,
// no sign-out running, past onboarding, the app in the foreground), fetches the login ticket, logs in, retries,
// renews the ticket before it expires, resets a stuck SDK and logs the old identity out when the account changes.
// Every chat operation elsewhere runs after ensureConnected() or through readWhenConnected(). Stale work is dropped
// by counters, never by locks: the generation (session), the login epoch (one attempt), the credential epoch and
// the retry token are re-checked after every wait. The retries, the session timers, the transport probe, the SDK
// identity, the push side, the own-profile push, the login attempts (ImLoginAttempts), the app's lifecycle
// (ImForegroundRecovery) and what a failed attempt leads to (ImAttemptFailure) are classes of their own.
class ImConnectionController final : public StateHolder<ImConnectionState>, private ImConnectionHost {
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
    [[nodiscard]] bool holdsPrefetchedSession() const;
    // Whether the scheduled retries are used up: the connection waits for an outside trigger (a call that needs
    // it, the return to the foreground, a client event, or a REST answer that shows the platform is back).
    [[nodiscard]] bool retriesSpent() const;

private:
    struct ReadStart {
        qint64 generation = 0;
        std::optional<ImSession> ticket;
    };

    // What the components read and ask (ImConnectionHost).
    [[nodiscard]] ImConnectionHost &host() { return *this; }
    [[nodiscard]] qint64 generation() const override { return m_generation; }
    [[nodiscard]] bool isCurrent(qint64 generation) const override;
    [[nodiscard]] bool isDisposed() const override { return m_disposed; }
    [[nodiscard]] bool inForeground() const override;
    [[nodiscard]] const std::optional<ImClientException> &terminalFailure() const override { return m_terminalFailure; }
    [[nodiscard]] bool isSettled() const override;
    [[nodiscard]] ImConnectionState connectionState() const override { return state(); }
    [[nodiscard]] const std::optional<ImSession> &heldTicket() const override { return m_session; }
    [[nodiscard]] qint64 credentialEpoch() const override { return m_credentialEpoch; }
    [[nodiscard]] bool loginRunning() const override;
    [[nodiscard]] QCoro::Task<void> joinLogin() override;
    void recoverSilently(bool forceRefresh, bool allowPrefetched) override;
    void inspectTransportFailure() override;
    void hardResetSilently(qint64 generation) override;
    void showReconnecting() override { setState(ImConnectionState::Reconnecting); }

    // Predicates and checks.
    [[nodiscard]] bool mayConnect(const SessionState &state) const;
    [[nodiscard]] bool isCurrentAttempt(qint64 generation, qint64 loginEpoch) const;
    [[nodiscard]] bool isFresh(const std::optional<ImSession> &ticket, std::chrono::seconds margin) const;
    void requireAvailable(qint64 generation) const;
    static void requireOwner(const QPointer<ImConnectionController> &self);

    // Building and the outside signals.
    void build();
    void handleSessionChange(const std::optional<SessionState> &previous, const SessionState &next);
    void handleBarrierRaised();
    void handleClientState(ImConnectionState state);
    void handleClientEvent(const ImEvent &event);
    void dispose();
    // Drops the held ticket and everything timed from it; the next login cleans the old identity first.
    void dropIdentity();

    // Login.
    [[nodiscard]] QCoro::Task<void> ensureReady(qint64 generation);
    [[nodiscard]] QCoro::Task<void> startLogin(bool forceRefresh, qint64 generation, bool recovery,
        bool allowPrefetched = false);
    [[nodiscard]] QCoro::Task<void> startAfterHardReset(bool forceRefresh, qint64 generation, bool recovery,
        bool allowPrefetched);
    [[nodiscard]] QCoro::Task<void> retryAfterPending(QCoro::Task<void> pending, bool forceRefresh, qint64 generation,
        bool recovery, bool allowPrefetched);
    [[nodiscard]] QCoro::Task<void> boundedLogin(qint64 generation, qint64 loginEpoch, bool allowPrefetched,
        bool forceRefresh, bool recovery);
    [[nodiscard]] QCoro::Task<void> performLogin(qint64 generation, bool allowPrefetched, qint64 loginEpoch,
        bool forceRefresh, bool recovery);
    [[nodiscard]] QCoro::Task<ImSession> loginTicket(bool forceRefresh, bool allowPrefetched);
    // Logs the failure of a current attempt, retries or stops, and passes it on (an unexpected one as phases' text).
    void handleAttemptFailure(std::exception_ptr failure, bool current, const ImAttemptFailure::Phases &phases);
    void handleLoginTimeout(qint64 generation, qint64 loginEpoch);
    void stopRecovery(const ImClientException &failure);
    void ensureConnectedSilently();
    [[nodiscard]] QCoro::Task<void> recoverSession(bool forceRefresh, bool allowPrefetched = false);
    [[nodiscard]] QCoro::Task<ReadStart> beginRead();
    [[nodiscard]] QCoro::Task<void> prepareReadRetry(ReadStart start, std::exception_ptr failure);

    // Hard reset.
    [[nodiscard]] QCoro::Task<void> hardResetAndLogin(qint64 generation);
    [[nodiscard]] QCoro::Task<void> boundedHardReset(qint64 generation, qint64 loginEpoch);
    [[nodiscard]] QCoro::Task<void> performHardResetAndLogin(qint64 generation, qint64 loginEpoch);

    // Foreground.
    void foregroundChanged(bool foreground);
    [[nodiscard]] QCoro::Task<void> foregroundCheck();
    void syncNotificationPreferences(qint64 generation, ImPreferenceSyncTrigger trigger);

    void logPhase(const QString &phase, std::optional<qint64> code) const;
    [[nodiscard]] QCoro::Task<void> bounded(QCoro::Task<void> task, const QString &what);

    Ref m_ref;
    std::shared_ptr<ImChatClient> m_client;
    Clock &m_clock;
    std::chrono::milliseconds m_waitBound;
    std::unique_ptr<ImConnectionPushSide> m_push;
    std::unique_ptr<ImConnectionRetry> m_retry;
    std::unique_ptr<ImSessionTimers> m_timers;
    std::unique_ptr<ImTransportProbe> m_probe;
    std::unique_ptr<ImSdkIdentity> m_sdk;
    std::unique_ptr<ImOwnProfileSync> m_profile;
    std::unique_ptr<ImLoginAttempts> m_attempts;
    ImForegroundRecovery *m_lifecycle = nullptr; // a child

    BroadcastConnection m_stateSubscription;
    BroadcastConnection m_eventSubscription;
    // The one hard reset in flight; a caller meanwhile joins it.
    SingleFlight<void> m_hardReset;
    qint64 m_generation = 0;
    qint64 m_connectedGeneration = -1;
    std::optional<ImSession> m_session;
    bool m_disposed = false;
    bool m_recoveryRequired = false;
    std::optional<ImClientException> m_terminalFailure;
    qint64 m_credentialEpoch = 0;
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
