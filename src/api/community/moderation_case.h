#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One moderation case: a report task for a community's managers, or the disposition its author reads. Decoded
// leniently: integers from their text form (0x hexadecimal too), texts with their defaults, a flag only for the
// JSON true, times from ISO-8601 texts (none when absent or unreadable).
struct ModerationCase final {
    qint64 id = 0;
    qint64 targetId = 0;
    QString targetType = QStringLiteral("post");
    // "pending", "platform_pending", "confirmed" or "rejected".
    QString status;
    QString title;
    QString contentPreview;
    QString reasonCode;
    QString reasonNote;
    QString decisionReason;
    QString ruleBasis;
    bool restored = false;
    // A community hold hid the content (a hold id, or the "hide" answer).
    bool hidden = false;
    bool submitAllowed = false;
    std::optional<Instant> createdAt;
    std::optional<Instant> submittedAt;
    std::optional<Instant> decidedAt;

    [[nodiscard]] static ModerationCase fromJson(const Json &json);

    // The status as the user reads it.
    [[nodiscard]] QString statusLabel() const;
    // A manager may still answer it.
    [[nodiscard]] bool canSubmit() const { return status == QStringLiteral("pending") && submitAllowed; }

    friend bool operator==(const ModerationCase &, const ModerationCase &) = default;
};
