#pragma once

#include "platform/session/auth_token_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Where the session is kept between runs. Inside the running program every call comes through the
// session store's serial chain; before the provider container exists the start-up code calls it
// directly, one call after another. Arguments are by value: they must outlive the caller's frame.
class SessionPersistence {
public:
    virtual ~SessionPersistence() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<AuthTokenSnapshot>> load() = 0;
    [[nodiscard]] virtual QCoro::Task<void> save(AuthTokenSnapshot snapshot) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clear() = 0;
    // The request id of the token refresh that starts from `snapshot`: the same id for the same refresh
    // token (so a retried refresh is recognised by the server), a new one for a new refresh token.
    [[nodiscard]] virtual QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) = 0;

protected:
    SessionPersistence() = default;
    SessionPersistence(const SessionPersistence &) = delete;
    SessionPersistence &operator=(const SessionPersistence &) = delete;
};
