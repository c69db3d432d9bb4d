/*
 * Turns calendar entries, whose ends are instants, into the Beijing dates, labels and marks a
 * month page shows. The functions keep no state between calls, so they can be called in any order.
 * Dates and instants meet in two conversions, companionCalendarDate and companionCalendarDayStart;
 * the overlap test builds on the second, and both the marks and the entry list of a day build on
 * that test. Labels try the whole-day form first and fall back to clock times. The grid functions
 * hand over to MonthGrid with Sunday as the week start.
 */
#include "viewmodels/companion/companion_calendar_days.h"

#include "api/companion/companion_service_formats.h"
#include "utils/month_grid.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace {

// A fixed 24 hours is a whole day here because the Beijing offset has no daylight saving, so a
// day's start plus this is the next day's start.
constexpr std::chrono::hours kCalendarDay { 24 };
constexpr std::chrono::hours kCalendarBeijingOffset { 8 };

// Whether the instant's Beijing wall time is exactly 00:00, down to the microsecond.
bool companionCalendarAtMidnight(const Instant &instant)
{
    const qint64 dayMicros = std::chrono::duration_cast<std::chrono::microseconds>(kCalendarDay).count();
    const qint64 wall = instant.micros()
        + std::chrono::duration_cast<std::chrono::microseconds>(kCalendarBeijingOffset).count();
    // A remainder of 0 is midnight: 2026-12-31 16:00 UTC plus 8 hours is 2027-01-01 00:00.
    return ((wall % dayMicros) + dayMicros) % dayMicros == 0;
}

} // namespace

QDate companionCalendarDate(const Instant &instant)
{
    return companionShanghaiDate(instant).date();
}

Instant companionCalendarDayStart(QDate date)
{
    return Instant::fromDateTime(date.startOfDay(Qt::UTC)) - kCalendarBeijingOffset;
}

bool companionCalendarAvailable(const CompanionCalendarEntry &entry)
{
    return entry.kind == QLatin1String("available");
}

bool companionCalendarOnDay(const CompanionCalendarEntry &entry, QDate date)
{
    if (!entry.startAt || !entry.endAt)
        return false;
    const Instant dayStart = companionCalendarDayStart(date);
    // Both comparisons are strict, so an entry from 22:00 to 02:00 counts on both dates, while one
    // starting at the next 00:00 does not count on this one.
    return *entry.startAt < dayStart + kCalendarDay && *entry.endAt > dayStart;
}

std::optional<QString> companionCalendarWholeDayLabel(const CompanionCalendarEntry &entry)
{
    // With the end after the start, two midnights lie at least a day apart, so the first date
    // below is never later than the last.
    if (!companionCalendarAvailable(entry) || !entry.startAt || !entry.endAt || !(*entry.endAt > *entry.startAt))
        return std::nullopt;
    if (!companionCalendarAtMidnight(*entry.startAt) || !companionCalendarAtMidnight(*entry.endAt))
        return std::nullopt;
    const QDate first = companionCalendarDate(*entry.startAt);
    // The end is exclusive: 1 January 00:00 to 4 January 00:00 covers 1 to 3 January.
    const QDate last = companionCalendarDate(*entry.endAt).addDays(-1);
    return companionLongDate(first) + QStringLiteral(" 至 ") + companionLongDate(last)
        + QStringLiteral("（全天）");
}

QString companionCalendarTimeLabel(const CompanionCalendarEntry &entry)
{
    if (const std::optional<QString> whole = companionCalendarWholeDayLabel(entry))
        return *whole;
    QString label = companionServiceClock(entry.startAt) + QStringLiteral(" – ");
    // A reservation from midnight to midnight also gets here, since the whole-day label is for
    // available entries.
    if (entry.startAt && entry.endAt && companionCalendarDate(*entry.startAt) != companionCalendarDate(*entry.endAt))
        label += companionServiceDate(entry.endAt) + u' ';
    return label + companionServiceClock(entry.endAt);
}

QList<CompanionCalendarMark> companionCalendarMarks(const QList<CompanionCalendarEntry> &entries, QDate date)
{
    QList<CompanionCalendarMark> marks;
    for (const CompanionCalendarEntry &entry : entries) {
        if (!companionCalendarOnDay(entry, date))
            continue;
        const CompanionCalendarMark mark = companionCalendarAvailable(entry) ? CompanionCalendarMark::available
                                                                            : CompanionCalendarMark::reservation;
        if (!marks.contains(mark))
            marks.append(mark);
        // The enum has two marks, so later entries can add nothing.
        if (marks.size() == 2)
            break;
    }
    return marks;
}

QList<CompanionCalendarEntry> companionCalendarDayEntries(const QList<CompanionCalendarEntry> &entries, QDate date)
{
    QList<CompanionCalendarEntry> day;
    for (const CompanionCalendarEntry &entry : entries) {
        if (companionCalendarOnDay(entry, date))
            day.append(entry);
    }
    // Both ends are present on every entry kept, so the starts compare.
    std::stable_sort(day.begin(), day.end(), [](const CompanionCalendarEntry &a, const CompanionCalendarEntry &b) {
        return *a.startAt < *b.startAt;
    });
    return day;
}

QString companionLongDate(QDate date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString companionMonthTitle(QDate month)
{
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

QString companionCalendarDayHeading(QDate date)
{
    // Indexed by dayOfWeek() - 1, Monday (1) first and Sunday (7) last, unlike the grid's order;
    // the date must be valid.
    static const QString names[] = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日") };
    return QStringLiteral("%1月%2日（周").arg(date.month()).arg(date.day()) + names[date.dayOfWeek() - 1]
        + QStringLiteral("）");
}

int companionCalendarLeadingCells(QDate month)
{
    // 1 January 2027 is a Friday, so five cells, Sunday to Thursday, come before it.
    return MonthGrid::leadingCells(month, kCompanionCalendarWeekStart);
}

int companionCalendarRows(QDate month)
{
    return MonthGrid::rows(month, kCompanionCalendarWeekStart);
}

QDate companionCalendarCellDate(QDate month, int cell)
{
    return MonthGrid::cellDate(month, cell, kCompanionCalendarWeekStart);
}
