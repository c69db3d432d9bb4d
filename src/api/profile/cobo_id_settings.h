#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// The signed-in user's public ID, the "CoBo 号", and the server's rules for changing it now.
struct CoboIdSettings final {
    QString coboId;
    // Only the JSON true allows a change.
    bool canChange = false;
    // Days after a change in which no further change is allowed.
    qint64 cooldownDays = 180;
    // The earliest time of the next change; none when absent or not an ISO-8601 time.
    std::optional<Instant> nextChangeAt;
    qint64 profileVersion = 0;

    // Lenient but for the two counts: "cooldown_days" and "profile_version" are JSON numbers (truncated) when
    // present; any other kind throws JsonTypeError.
    [[nodiscard]] static CoboIdSettings fromJson(const Json &json);

    friend bool operator==(const CoboIdSettings &, const CoboIdSettings &) = default;
};
