#pragma once

#include "platform/session/session_identity.h"
#include "utils/text.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The account the discover tabs belong to: the sign-in generation and the user id exactly as the session store
// holds it, surrounding spaces included.
struct DiscoverSessionKey final {
    qint64 generation = 0;
    std::optional<QString> userId;

    // Follow events carry the trimmed identity; a key matches the identity of its own account.
    [[nodiscard]] bool matches(const SessionIdentity &identity) const
    {
        const std::optional<QString> trimmed = userId ? std::optional<QString>(Text::trim(*userId)) : std::nullopt;
        return identity.generation == generation && identity.userId == trimmed;
    }

    friend bool operator==(const DiscoverSessionKey &, const DiscoverSessionKey &) = default;
};
