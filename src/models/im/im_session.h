#pragma once

#include "utils/instant.h"
#include "utils/json.h"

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

    // Lenient: every value is read through its text form (7 and "7" alike, a missing key is empty text); the
    // integers fall back to 0 and "expires_at" (ISO-8601) to none. Nothing is trimmed.
    [[nodiscard]] static ImSession fromJson(const Json &json);

    // Enough to log in with: an application id, a chat user id and a signature.
    [[nodiscard]] bool isUsable() const { return sdkAppId > 0 && !imUserId.isEmpty() && !userSig.isEmpty(); }

    friend bool operator==(const ImSession &, const ImSession &) = default;
};
