/*
 * Fixes the calendar's date rules, all reckoned in Beijing time (UTC+8). Entries built from ISO
 * text go through functions that turn their two instants into a label, the days they touch, the
 * marks of a day and its sorted entries. Further tests cover the month grid and the conversion
 * between instants and dates. The inputs are fixed dates and the tests share no state, so they can
 * run in any order.
 */
#include "viewmodels/companion/companion_calendar_days.h"

#include <gtest/gtest.h>

namespace {

// A null start or end leaves that instant unset, which is how the open-ended cases are made. The
// id matters only where a test checks the order of entries.
CompanionCalendarEntry calendarEntry(const char *kind, const char *start, const char *end, const char *id = "e1")
{
    CompanionCalendarEntry entry;
    entry.id = QString::fromLatin1(id);
    entry.kind = QString::fromLatin1(kind);
    if (start)
        entry.startAt = Instant::parseIso(QString::fromLatin1(start));
    if (end)
        entry.endAt = Instant::parseIso(QString::fromLatin1(end));
    return entry;
}

// Which of the days from..to (in one month) an entry touches.
QList<int> calendarDaysTouched(const CompanionCalendarEntry &entry, QDate month, int from, int to)
{
    QList<int> days;
    // Both bounds are included. A day the month does not have would make an invalid QDate, so the
    // range must stay inside the month.
    for (int day = from; day <= to; ++day) {
        if (companionCalendarOnDay(entry, QDate(month.year(), month.month(), day)))
            days.append(day);
    }
    return days;
}

TEST(CompanionCalendarDaysTest, EntriesReadInBeijingDaysWhateverZoneTheyCameIn)
{
    // The end is exclusive: from 00:00 on the 1st to 00:00 on the 4th covers the 1st to the 3rd,
    // and the label names the 3rd. The whole-day form needs availability that runs from one exact
    // Beijing midnight to a later one, so a single microsecond rules it out even though the label
    // still reads 00:00. Otherwise times are shown, with a date before the end time when it falls
    // on another day.
    const struct {
        const char *what;
        CompanionCalendarEntry entry;
        QString label;
        QList<int> january; // the days of January 2027 it touches, of the 1st to the 5th
    } cases[] = {
        { "whole days in Beijing time",
            calendarEntry("available", "2027-01-01T00:00:00.000+08:00", "2027-01-04T00:00:00.000+08:00"),
            QStringLiteral("2027年1月1日 至 2027年1月3日（全天）"), { 1, 2, 3 } },
        { "the same instants in UTC",
            calendarEntry("available", "2026-12-31T16:00:00Z", "2027-01-03T16:00:00Z"),
            QStringLiteral("2027年1月1日 至 2027年1月3日（全天）"), { 1, 2, 3 } },
        { "one whole day", calendarEntry("available", "2027-01-05T00:00:00+08:00", "2027-01-06T00:00:00+08:00"),
            QStringLiteral("2027年1月5日 至 2027年1月5日（全天）"), { 5 } },
        { "a working day", calendarEntry("available", "2027-01-02T01:00:00Z", "2027-01-02T10:00:00Z"),
            QStringLiteral("09:00 – 18:00"), { 2 } },
        { "over Beijing midnight", calendarEntry("available", "2027-01-01T22:00:00+08:00", "2027-01-02T02:00:00+08:00"),
            QStringLiteral("22:00 – 1月2日 02:00"), { 1, 2 } },
        { "starting at half past midnight",
            calendarEntry("available", "2027-01-01T00:30:00+08:00", "2027-01-03T00:00:00+08:00"),
            QStringLiteral("00:30 – 1月3日 00:00"), { 1, 2 } },
        { "a microsecond past midnight",
            calendarEntry("available", "2027-01-01T00:00:00.000001+08:00", "2027-01-02T00:00:00+08:00"),
            QStringLiteral("00:00 – 1月2日 00:00"), { 1 } },
        { "a reservation over whole days",
            calendarEntry("booking", "2027-01-01T00:00:00+08:00", "2027-01-02T00:00:00+08:00"),
            QStringLiteral("00:00 – 1月2日 00:00"), { 1 } },
        { "an end before the start", calendarEntry("available", "2027-01-03T00:00:00+08:00", "2027-01-02T00:00:00+08:00"),
            QStringLiteral("00:00 – 1月2日 00:00"), {} },
        { "no end", calendarEntry("available", "2027-01-03T00:00:00+08:00", nullptr), QStringLiteral("00:00 – 待确认"), {} },
        { "no start", calendarEntry("available", nullptr, "2027-01-03T00:00:00+08:00"), QStringLiteral("待确认 – 00:00"), {} },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(companionCalendarTimeLabel(item.entry), item.label);
        // An entry with a missing instant, or an end before its start, still gets a label but
        // touches no day.
        EXPECT_EQ(calendarDaysTouched(item.entry, QDate(2027, 1, 1), 1, 5), item.january);
    }
    // The entry ending at 00:00 of the 4th leaves the 4th alone; the whole-day label is only for availability.
    EXPECT_FALSE(companionCalendarWholeDayLabel(cases[7].entry));
    // The indexes are positions in the table above, so a row inserted before them shifts them.
    // Cases 0 and 7 both run from midnight to midnight and differ in kind, which decides the
    // answer.
    EXPECT_TRUE(companionCalendarWholeDayLabel(cases[0].entry));
}

TEST(CompanionCalendarDaysTest, ADayShowsEachKindOnceInTheOrderItFirstComes)
{
    // The list is not sorted by start on purpose: b1 begins at 10:00 Beijing time on the 2nd, yet
    // stands before a1, which begins at 00:00 that day. Marks and day entries treat this order
    // differently.
    const QList<CompanionCalendarEntry> entries = {
        calendarEntry("booking", "2027-01-02T02:00:00Z", "2027-01-02T04:00:00Z", "b1"),
        calendarEntry("available", "2027-01-01T16:00:00Z", "2027-01-02T16:00:00Z", "a1"),
        calendarEntry("locked", "2027-01-02T05:00:00Z", "2027-01-02T06:00:00Z", "l1"),
        calendarEntry("booking", "2027-01-03T02:00:00Z", "2027-01-03T04:00:00Z", "b2"),
        calendarEntry("locked", "2027-01-03T05:00:00Z", "2027-01-03T06:00:00Z", "l2"),
        calendarEntry("hold", "2027-01-03T07:00:00Z", "2027-01-03T08:00:00Z", "h1"),
        calendarEntry("available", "2027-01-04T01:00:00Z", "2027-01-04T02:00:00Z", "a2"),
    };
    using Mark = CompanionCalendarMark;
    // The booking stands first in the list, so its mark leads although the availability starts ten
    // hours earlier. The locked entry adds no mark of its own.
    EXPECT_EQ(companionCalendarMarks(entries, QDate(2027, 1, 2)), (QList<Mark> { Mark::reservation, Mark::available }));
    // a1 ends at 16:00Z on the 2nd, which is 00:00 on the 3rd in Beijing, so no availability mark
    // appears here. A booking, a locked entry and a hold together still give one mark.
    EXPECT_EQ(companionCalendarMarks(entries, QDate(2027, 1, 3)), (QList<Mark> { Mark::reservation }));
    EXPECT_EQ(companionCalendarMarks(entries, QDate(2027, 1, 4)), (QList<Mark> { Mark::available }));
    EXPECT_TRUE(companionCalendarMarks(entries, QDate(2027, 1, 5)).isEmpty());
    // The day's entries run by start: the whole day from 00:00 first.
    QStringList ids;
    for (const CompanionCalendarEntry &entry : companionCalendarDayEntries(entries, QDate(2027, 1, 2)))
        ids.append(entry.id);
    EXPECT_EQ(ids, (QStringList { QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("l1") }));
}

TEST(CompanionCalendarDaysTest, TheMonthGridHasFullRowsFromSunday)
{
    // The leading cells are the days from Sunday to the 1st, and the rows are leading plus month
    // length, divided by seven and rounded up. January 2027 has 5 + 31 = 36 cells to fill, hence
    // six rows.
    const struct {
        QDate month;
        int leading;
        int rows;
        QDate first;
        QDate last;
    } cases[] = {
        // February 2026 starts on a Sunday: no leading cells, four rows.
        { QDate(2026, 2, 1), 0, 4, QDate(2026, 2, 1), QDate(2026, 2, 28) },
        // August 2026, 31 days from a Saturday: six rows.
        { QDate(2026, 8, 1), 6, 6, QDate(2026, 7, 26), QDate(2026, 9, 5) },
        { QDate(2027, 1, 1), 5, 6, QDate(2026, 12, 27), QDate(2027, 2, 6) },
        { QDate(2026, 12, 1), 2, 5, QDate(2026, 11, 29), QDate(2027, 1, 2) },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.month.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(companionCalendarLeadingCells(item.month), item.leading);
        EXPECT_EQ(companionCalendarRows(item.month), item.rows);
        EXPECT_EQ(companionCalendarCellDate(item.month, 0), item.first);
        // Cells count from zero, so the last is rows * 7 - 1. For December 2026 that is cell 34,
        // which is 2 January.
        EXPECT_EQ(companionCalendarCellDate(item.month, item.rows * 7 - 1), item.last);
        EXPECT_EQ(companionCalendarCellDate(item.month, item.leading), item.month);
    }
}

TEST(CompanionCalendarDaysTest, DatesAndDayWindowsAreBeijingOnes)
{
    // Midnight in Beijing is 16:00 UTC on the day before, so the date changes between the next two
    // instants, which lie one millisecond apart.
    EXPECT_EQ(companionCalendarDayStart(QDate(2027, 1, 1)).toIsoUtc(), QStringLiteral("2026-12-31T16:00:00.000Z"));
    EXPECT_EQ(companionCalendarDate(*Instant::parseIso(QStringLiteral("2026-12-31T15:59:59.999Z"))), QDate(2026, 12, 31));
    EXPECT_EQ(companionCalendarDate(*Instant::parseIso(QStringLiteral("2026-12-31T16:00:00Z"))), QDate(2027, 1, 1));
    EXPECT_EQ(companionCalendarDayHeading(QDate(2027, 3, 5)), QStringLiteral("3月5日（周五）"));
    EXPECT_EQ(companionCalendarDayHeading(QDate(2027, 3, 7)), QStringLiteral("3月7日（周日）"));
    EXPECT_EQ(companionLongDate(QDate(2027, 3, 5)), QStringLiteral("2027年3月5日"));
    EXPECT_EQ(companionMonthTitle(QDate(2027, 3, 1)), QStringLiteral("2027年3月"));
}

} // namespace
