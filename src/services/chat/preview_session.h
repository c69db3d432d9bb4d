#pragma once

#include "platform/session/session_state.h"

#include <QString>

#include <optional>

// What of the session the link previews follow: a new user, generation or sign-in state gives new loaders
// and new values.
struct PreviewSession final {
    std::optional<QString> userId;
    qint64 generation = 0;
    bool authenticated = false;

    [[nodiscard]] static PreviewSession of(const SessionState &state)
    {
        return PreviewSession { state.userId, state.generation, state.isAuthenticated() };
    }

    friend bool operator==(const PreviewSession &, const PreviewSession &) = default;
};
