#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One of the user's own reports as "/me/reports" returns it.
struct ReportRecord final {
    qint64 id = 0;
    QString status;
    QString reasonCode;
    QString reasonNote; // the reporter's own note
    QString decisionReasonNote; // the platform's explanation of its decision
    std::optional<Instant> createdAt;
    std::optional<Instant> handledAt;

    // Texts in their text form ("" when missing or null); times absent when missing or unparsable. An id that is
    // missing or not a decimal integer throws JsonFormatError, which fails the whole reply.
    [[nodiscard]] static ReportRecord fromJson(const Json &object);

    // What both report screens show for the status.
    [[nodiscard]] QString statusLabel() const { return statusLabelOf(status); }
    [[nodiscard]] static QString statusLabelOf(const QString &status);

    friend bool operator==(const ReportRecord &, const ReportRecord &) = default;
};
