#pragma once

#include "utils/instant.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct CompanionBooking;

// How every staff screen prints a booking's day, clock, party and length. Beijing wall time (UTC+8, no daylight
// saving) whatever the machine's zone.

// The instant as a date-time fixed at UTC+8, so its date and time fields read as Beijing wall time.
[[nodiscard]] QDateTime companionShanghaiDate(const Instant &instant);
// "3月5日" (no leading zeros); "日期待确认" without an instant.
[[nodiscard]] QString companionServiceDate(const std::optional<Instant> &instant);
// "09:30"; "待确认" without an instant.
[[nodiscard]] QString companionServiceClock(const std::optional<Instant> &instant);
// "2位成人", or "2位成人 · 1位儿童" with children.
[[nodiscard]] QString companionServicePeople(const CompanionBooking &booking);
// "90分钟" or "2小时" from start to end (whole minutes), else from "duration_minutes"; empty below one minute.
[[nodiscard]] QString companionServiceHours(const CompanionBooking &booking);
