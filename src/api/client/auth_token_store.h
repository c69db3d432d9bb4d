#pragma once

#include "platform/session/auth_token_snapshot.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Where the token interceptor and the refresh coordinator read the session's tokens from. They never hold
// tokens of their own: every decision re-reads the store, so a sign-in or sign-out elsewhere is seen at once.
class AuthTokenStore {
public:
    virtual ~AuthTokenStore() = default;

    // The current tokens, or none when there is no usable session.
    [[nodiscard]] virtual std::optional<AuthTokenSnapshot> read() const = 0;
    virtual void save(const AuthTokenSnapshot &snapshot) = 0;
    // Ends the session; the refresh coordinator calls it when the server rejected the refresh token.
    virtual void clear() = 0;

protected:
    AuthTokenStore() = default;
};

// A store that persists the refresh request id and commits a refresh atomically against the session it started
// from. The interceptor stamps requests with sessionIdentity() and cancels those whose session moved on.
class DurableAuthTokenStore : public AuthTokenStore {
public:
    // Compared by equality only; it is kept in a request's extra values, hence JSON.
    [[nodiscard]] virtual Json sessionIdentity() const = 0;
    // The request id of a refresh starting from snapshot (the same one after a restart until the refresh token
    // changes), or none when the session no longer matches snapshot.
    virtual QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) = 0;
    // True when next was stored and adopted; false when the session no longer matches expected.
    virtual QCoro::Task<bool> commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next) = 0;
};

// A durable store whose every operation forwards to a callback, so the store can be bound to the session store
// and the sign-out sequence without this layer knowing either. A missing callback answers neutrally (none,
// false, null identity) or does nothing.
class CallbackAuthTokenStore final : public DurableAuthTokenStore {
public:
    struct Callbacks {
        std::function<Json()> sessionIdentity;
        std::function<QCoro::Task<std::optional<QString>>(AuthTokenSnapshot snapshot)> prepareRefresh;
        std::function<QCoro::Task<bool>(AuthTokenSnapshot expected, AuthTokenSnapshot next)> commitRefresh;
        std::function<std::optional<AuthTokenSnapshot>()> read;
        std::function<void(const AuthTokenSnapshot &snapshot)> save;
        std::function<void()> clear;
    };

    explicit CallbackAuthTokenStore(Callbacks callbacks);

    // The neutral answers of a store that cannot serve the call (no callback, or its owner is gone).
    static QCoro::Task<std::optional<QString>> noRefreshRequestId();
    static QCoro::Task<bool> refreshNotCommitted();

    [[nodiscard]] Json sessionIdentity() const override;
    QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) override;
    QCoro::Task<bool> commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next) override;
    [[nodiscard]] std::optional<AuthTokenSnapshot> read() const override;
    void save(const AuthTokenSnapshot &snapshot) override;
    void clear() override;

private:
    Callbacks m_callbacks;
};
