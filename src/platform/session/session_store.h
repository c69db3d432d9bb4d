#pragma once

#include "async/serial_queue.h"
#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_state.h"
#include "providers/state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SessionPersistence;
class SessionTerminationBarrier;

// What the store is built from; sessionStoreProvider binds these to the container.
struct SessionStoreDependencies final {
    // The snapshot restored at start-up, or none.
    std::optional<AuthTokenSnapshot> initialTokens;
    // Read at the moment of every write (start-up swaps the in-memory persistence for the secure one).
    std::function<std::shared_ptr<SessionPersistence>()> persistence;
    std::function<std::shared_ptr<SessionTerminationBarrier>()> barrier;
    // Called whenever a new authentication starts or the session is cleared: the diagnostics records of
    // one account must not reach the next. May be empty.
    std::function<void()> clearDiagnostics;
};

// The signed-in session. State changes apply at the call; every write of the stored snapshot goes through
// one serial chain, so a login, a refresh and a sign-out never interleave their snapshots, and a failed
// write never blocks the ones behind it. Queued work re-checks the generation, the barrier and the tokens
// when its turn comes, because the state may have moved meanwhile. A refused write is a false or none
// result, never an exception.
class SessionStore final : public StateHolder<SessionState> {
    Q_OBJECT

public:
    struct SetSessionOptions {
        bool persist = true;
        // Forces a new generation even for the same, still authenticated user.
        bool startsNewAuthentication = false;
        // None keeps the current user id.
        std::optional<QString> userId;
    };

    explicit SessionStore(SessionStoreDependencies dependencies);
    ~SessionStore() override;

    // Ignored while the termination barrier is raised.
    void setSession(const QString &accessToken, const std::optional<QString> &nextStep, const QString &refreshToken,
        SetSessionOptions options);
    void setSession(const QString &accessToken, const std::optional<QString> &nextStep, const QString &refreshToken);

    // Stores the snapshot, then adopts it as a new authentication (always a new generation). False when
    // the barrier is raised or a clear or another sign-in overtook it; a failed save fails the call and
    // leaves the state unchanged.
    [[nodiscard]] QCoro::Task<bool> acceptSession(AuthTokenSnapshot snapshot);

    // The empty state with the next generation at once; the stored snapshot is cleared on the chain.
    // clear() logs a failed clear, clearAndWait() hands it to the caller. Both work while the barrier is up.
    void clear();
    [[nodiscard]] QCoro::Task<void> clearAndWait();

    // Raises the barrier, then clears the stored snapshot on the chain (its failure reaches the caller).
    [[nodiscard]] QCoro::Task<void> beginTermination();
    void finishTermination();
    [[nodiscard]] bool isTerminating() const;

    // The refresh request id for a refresh from `expected`, or none when the session moved on.
    [[nodiscard]] QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot expected);
    // Stores and adopts `next` while the session still holds `expected`'s tokens; false otherwise.
    [[nodiscard]] QCoro::Task<bool> commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next);

    // Jobs on the persistence chain not yet finished (tests wait for background writes with it).
    [[nodiscard]] int pendingWrites() const { return m_chain.pending(); }

private:
    [[nodiscard]] std::shared_ptr<SessionPersistence> persistence() const;
    [[nodiscard]] bool matches(const AuthTokenSnapshot &expected) const;
    void clearDiagnostics() const;
    void persistSilently(std::function<QCoro::Task<void>()> operation);

    SessionStoreDependencies m_dependencies;
    SerialQueue m_chain;
};
