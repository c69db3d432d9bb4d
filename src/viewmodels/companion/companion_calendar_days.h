#pragma once

#include "api/companion/companion_catalogue.h"
#include "utils/instant.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The days of the staff calendar, all in Beijing time (UTC+8, no daylight saving) whatever the machine's zone:
// which entries touch a date, how an entry's time reads, and the month grid of weeks from Sunday.

// A chosen range of whole days, both ends included.
struct CompanionDateRange final {
    QDate start;
    QDate end;
    friend bool operator==(const CompanionDateRange &, const CompanionDateRange &) = default;
};

// What marks a day of the grid: a declared availability or a reservation (any other kind).
enum class CompanionCalendarMark { available, reservation };

// The Beijing date of an instant.
[[nodiscard]] QDate companionCalendarDate(const Instant &instant);
// 00:00 Beijing of a date: 00:00 UTC of that date minus 8 hours.
[[nodiscard]] Instant companionCalendarDayStart(QDate date);
[[nodiscard]] bool companionCalendarAvailable(const CompanionCalendarEntry &entry);
// Whether the entry touches the date's Beijing day: it starts before the day's end and ends after its start
// (an entry ending at 00:00 leaves the day that begins then alone). Never without both ends.
[[nodiscard]] bool companionCalendarOnDay(const CompanionCalendarEntry &entry, QDate date);
// "2027年1月1日 至 2027年1月3日（全天）" for an available entry from one Beijing midnight to a later one (the
// last day is the one before the end); none for any other entry.
[[nodiscard]] std::optional<QString> companionCalendarWholeDayLabel(const CompanionCalendarEntry &entry);
// The whole-day label, else "09:00 – 18:00", with the end's date ("22:00 – 1月2日 02:00") when it falls on
// another Beijing date.
[[nodiscard]] QString companionCalendarTimeLabel(const CompanionCalendarEntry &entry);
// The marks of a date, at most one of each, in the order they first occur among the entries.
[[nodiscard]] QList<CompanionCalendarMark> companionCalendarMarks(
    const QList<CompanionCalendarEntry> &entries, QDate date);
// The entries touching a date, earliest start first (ties keep the server's order).
[[nodiscard]] QList<CompanionCalendarEntry> companionCalendarDayEntries(
    const QList<CompanionCalendarEntry> &entries, QDate date);
// "2027年1月1日" and "2027年1月".
[[nodiscard]] QString companionLongDate(QDate date);
[[nodiscard]] QString companionMonthTitle(QDate month);
// "3月5日（周五）".
[[nodiscard]] QString companionCalendarDayHeading(QDate date);

// The staff calendar's weeks start on Sunday.
inline constexpr Qt::DayOfWeek kCompanionCalendarWeekStart = Qt::Sunday;

// The month grid, weeks from Sunday: the leading cells of the month before, the rows (every one full) and the
// date of cell i, carried into the neighbouring months.
[[nodiscard]] int companionCalendarLeadingCells(QDate month);
[[nodiscard]] int companionCalendarRows(QDate month);
[[nodiscard]] QDate companionCalendarCellDate(QDate month, int cell);
