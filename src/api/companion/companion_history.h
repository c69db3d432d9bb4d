#pragma once

#include "api/companion/companion_staff.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// The staff member's service history as the history screens read it: each segment is the share of one booking the
// staff member held or served, and the status it shows is the segment's own when the server gives one.

// The segment of a history answer: a copy of the object whose "status" is replaced by a non-empty
// "segment_status", decoded as a CompanionServiceHistory (a missing id fails with "服务数据缺少标识").
[[nodiscard]] CompanionServiceHistory companionHistoryRecord(const Json &json);

// One segment read by its assignment id, with what actually happened.
struct CompanionHistoryDetail final {
    CompanionServiceHistory history;
    std::optional<Instant> serviceStartedAt;
    std::optional<Instant> serviceEndedAt;
    QString locationName;

    // Some appeal is "open" or "review_pending".
    [[nodiscard]] bool hasOpenAppeal() const;
    // The server allows "appeal" and no appeal is still open.
    [[nodiscard]] bool canAppeal() const;

    [[nodiscard]] static CompanionHistoryDetail fromJson(const Json &json);
    friend bool operator==(const CompanionHistoryDetail &, const CompanionHistoryDetail &) = default;
};

// Whether an appeal of this status still waits for the platform ("open", "review_pending").
[[nodiscard]] bool companionHistoryAppealIsOpen(const QString &status);

// The label of a segment status ("服务记录" for one not known).
[[nodiscard]] QString companionHistoryStatus(const QString &status);
// The label of an appeal status ("处理中" for one not known).
[[nodiscard]] QString companionHistoryAppealStatus(const QString &status);

// "/provider/history/" and the id as one segment, and the same followed by "/appeals" (companion-relative).
[[nodiscard]] QString companionHistoryPath(const QString &assignmentId);
[[nodiscard]] QString companionHistoryAppealsPath(const QString &assignmentId);
