#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct SessionState;

// Which session the message-center counts belong to, and whether they may be loaded at all. A token refresh that
// keeps both tokens leaves the key unchanged; a finished onboarding step changes it.
struct MessageCenterSessionKey final {
    // Exactly as the session holds it (not trimmed).
    std::optional<QString> userId;
    qint64 generation = 0;
    bool isAuthenticated = false;
    std::optional<QString> nextStep;

    [[nodiscard]] static MessageCenterSessionKey of(const SessionState &state);
    // Signed in with a non-blank user id and done with onboarding ("entry_home").
    [[nodiscard]] bool canLoad() const;

    friend bool operator==(const MessageCenterSessionKey &, const MessageCenterSessionKey &) = default;
};
