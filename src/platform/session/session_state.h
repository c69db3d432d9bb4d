#pragma once

#include "platform/session/auth_token_snapshot.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The signed-in session as the store holds it. Deliberately without ==: every new state notifies its
// listeners, even one with the same fields (a new sign-in of the same user must be seen).
struct SessionState final {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> nextStep;
    // As the server gave it, surrounding spaces included; the identity record trims it.
    std::optional<QString> userId;
    qint64 generation = 0;

    // Both tokens present and non-empty.
    [[nodiscard]] bool isAuthenticated() const;

    [[nodiscard]] static SessionState empty(qint64 generation);
    [[nodiscard]] static SessionState fromSnapshot(const AuthTokenSnapshot &snapshot, qint64 generation);

    // The store publishes only real changes: a setSession() that repeats the current session (the user
    // bootstrap confirming the restored user) must not rebuild everything that watches the session.
    friend bool operator==(const SessionState &, const SessionState &) = default;
};
