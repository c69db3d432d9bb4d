#pragma once

#include "async/single_flight.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/ref.h"
#include "providers/state_holder.h"
#include "stores/auth/session_termination_result.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class SessionCleanupRegistry;

struct SessionTerminationState final {
    // A sign-out is in progress (sign-out buttons show their busy form).
    bool running = false;
    // The outcome of the last finished run, until the login page consumes it.
    std::optional<SessionTerminationResult> lastResult;

    friend bool operator==(const SessionTerminationState &, const SessionTerminationState &) = default;
};

struct SessionTerminationOptions final {
    // The server has already ended the session (account cancelled, refresh token rejected): it is not asked.
    bool serverAlreadyConfirmed = false;
    // Empty the in-memory session at once, so every account-bound view falls back before the clean-up runs.
    bool clearImmediately = false;
};

// Ends a session in a fixed order, one run at a time, whatever the reason. The termination barrier stays raised
// for the whole run, so no sign-in, refresh or session write gets in between its steps. Every step has its own
// time limit and catches its own failure: a run always completes, offline too, and its result tells what was
// left undone. Everything it touches is read through the container when the run starts.
class SessionTerminationCoordinator final : public StateHolder<SessionTerminationState> {
    Q_OBJECT

public:
    explicit SessionTerminationCoordinator(Ref ref);
    ~SessionTerminationCoordinator() override;

    // A call while a run is in progress joins that run; its own options are then ignored.
    [[nodiscard]] QCoro::Task<SessionTerminationResult> terminate(SessionTerminationOptions options = {});
    // Forgets lastResult (running stays as it is).
    void consumeLastResult();

    [[nodiscard]] bool isRunning() const { return state().running; }

private:
    [[nodiscard]] QCoro::Task<SessionTerminationResult> startRun(SessionTerminationOptions options);
    void publishEnd(std::optional<SessionTerminationResult> result);

    Ref m_ref;
    SingleFlight<SessionTerminationResult> m_running;
};

class SessionCleanupRegistry;

// The time limit of each clean-up step of a sign-out (stored clear, cache sweeps, clean-ups, session clear,
// chat disconnect): 30 s.
extern const Provider<std::chrono::milliseconds> sessionCleanupWaitProvider;
// The time limit of the server's sign-out: 10 s.
extern const Provider<std::chrono::milliseconds> sessionSignOutWaitProvider;
// defaultSessionCleanups(); tests override it with clean-ups of their own.
extern const Provider<std::shared_ptr<const SessionCleanupRegistry>> sessionCleanupRegistryProvider;
// Kept alive for the process.
extern const NotifierProvider<SessionTerminationCoordinator> sessionTerminationCoordinatorProvider;
