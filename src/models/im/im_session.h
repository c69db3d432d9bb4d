#pragma once

#include "utils/instant.h"

#include <QString>

#include <optional>

// The chat login ticket that the REST API issues. `userSig` is a credential: it is never logged.
struct ImSession final {
    qint64 sdkAppId = 0;
    QString imUserId;
    QString userSig;
    std::optional<Instant> expiresAt;
    QString environment;
    QString accountStatus; // "active", "provisioning", "failed" or another text
    qint64 retryAfterSeconds = 0;

    // Enough to log in with: an application id, a chat user id and a signature.
    [[nodiscard]] bool isUsable() const { return sdkAppId > 0 && !imUserId.isEmpty() && !userSig.isEmpty(); }

    friend bool operator==(const ImSession &, const ImSession &) = default;
};
