#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct SessionState;

// Who the session belongs to: the sign-in epoch and the trimmed user id. Every per-account load, cache
// and job takes one when it starts and drops its result when the current one differs (by value).
struct SessionIdentity final {
    qint64 generation = 0;
    // Trimmed; none stays none and a blank id is the empty text.
    std::optional<QString> userId;

    [[nodiscard]] static SessionIdentity of(const SessionState &state);

    // A user id that is present and not blank.
    [[nodiscard]] bool hasAuthenticatedUser() const;
    // No user, but past the start-up epoch: somebody signed out (or never signed in after a clear).
    [[nodiscard]] bool isLoggedOut() const;

    friend bool operator==(const SessionIdentity &, const SessionIdentity &) = default;
};
