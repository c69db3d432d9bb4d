#pragma once

#include "platform/session/session_identity.h"

#include <QtGlobal>

#include <optional>

// The chat SDK app id, push binding revision and session identity that preference work runs under;
// the work is stale as soon as any of them moved on.
struct ImPreferenceSyncContext final {
    std::optional<qint64> sdkAppId;
    qint64 bindingRevision = 0;
    SessionIdentity identity;

    friend bool operator==(const ImPreferenceSyncContext &, const ImPreferenceSyncContext &) = default;
};
