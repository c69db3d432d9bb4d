#pragma once

#include "utils/json.h"

#include <QString>

#include <chrono>
#include <optional>

// A user's public member decoration as the server publishes it for a validity window: avatar frame, profile
// theme and badge. Only built-in frames and themes are kept by id; the remote images are kept only when they are
// plain https addresses, and no view draws from them.
struct MembershipPublicProjection final {
    bool badgeVisible = false;
    std::optional<QString> frameUri;
    std::optional<QString> frameId;
    std::optional<QString> themeUri;
    QString themeId = QStringLiteral("default");
    // "valid_until" minus "evaluated_at".
    std::chrono::microseconds lifetime { 0 };

    // What every view shows when nothing valid is known.
    [[nodiscard]] static MembershipPublicProjection empty() { return {}; }
    // Invalid times or an empty window give the empty decoration; a wrongly typed id, URI or time text (anything
    // but text or null) is a format error of the read.
    [[nodiscard]] static MembershipPublicProjection fromJson(const Json &object);

    friend bool operator==(const MembershipPublicProjection &, const MembershipPublicProjection &) = default;
};
