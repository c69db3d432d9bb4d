#pragma once

#include "core/json.h"

class CompanionRows;
class CompanionServiceStates;
struct ServerContext;

// The staff member's own availability calendar: declared ranges of whole available days and the reservations
// that hold time ("/companion/provider/calendar" with "from" and "to", the ranges at
// "/companion/provider/calendar/date-ranges", and the removal of a declared range by its id with
// {"expected_version"} as the body of the DELETE). Times of the sample calendar are days from the server's today.
class CompanionCalendarResource final {
public:
    // The sample calendar of companion_calendar.json, laid out from the Beijing day of nowMs.
    static void seed(CompanionRows &rows, qint64 nowMs);
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionRows &rows);

    // Entries of a calendar page, and the longest window one read may ask for.
    static constexpr int kMaxWindowDays = 62;
    // A declared range ends at most this many days after the Beijing today.
    static constexpr int kMaxDaysAhead = 365;
};
