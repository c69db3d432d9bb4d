#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class CompanionRows;
class CompanionServiceStates;
struct ServerContext;

// The staff member's service history: one segment per booking the staff member held or served, each with its
// agreed pay, its actual service times and its appeals ("/companion/provider/history", one segment at
// "/companion/provider/history/:assignment_id", a new appeal at ".../appeals"). Segments and appeals are rows of
// the companion table (kinds "history_segment" and "history_appeal"); the sample segments come from
// world/data/companion_history.json with their times relative to the server's clock.
class CompanionHistoryResource final {
public:
    static constexpr int kReasonLimit = 1900;

    // The sample world's segments and appeals; times are Beijing days from today.
    static void seed(CompanionRows &rows, qint64 nowMs);
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionRows &rows);

    // The segment as answered, its appeals newest first; none when it is not the user's.
    [[nodiscard]] static std::optional<Json> segment(const CompanionRows &rows, qint64 userId, const QString &id);
    // Files an appeal about the user's segment and answers the segment as it now is. Refused: not the user's
    // (404), no or a too long reason (40001), "appeal" not allowed (40977), an appeal still open (40978).
    [[nodiscard]] static Json appeal(CompanionRows &rows, qint64 userId, const QString &id, const QString &reason, qint64 nowMs);
};
