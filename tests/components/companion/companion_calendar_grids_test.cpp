/*
 * Runs the same two checks over three calendars that share one month grid: the staff schedule, the
 * date range sheet and the date picker. A builder for each returns its host window, its grid, a
 * way to read the chosen day as text and a way to close it. The first test walks every cell to
 * compare enabled state and weekday column; the second sends clicks and keys to a refused day,
 * then chooses an allowed one by keyboard. The host must be shown and laid out before cells are
 * measured or focused.
 */
#include "async/fire_and_forget.h"
#include "components/common/nuvo_date_picker_calendar.h"
#include "components/common/nuvo_month_calendar.h"
#include "components/companion/companion_calendar_views.h"
#include "components/companion/companion_date_range_sheet.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace testsupport;

// One screen's calendar, built the way the screen builds it, on a window of the phone's width.
struct CalendarGridUse {
    // Owns the whole widget tree, so the window and its grid go when the case ends.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Clears itself if the grid is deleted, which lets the waiting loops test it instead of
    // reading a dead pointer.
    QPointer<NuvoMonthCalendar> grid;
    // What the screen holds as chosen, as text (empty when nothing).
    std::function<QString()> chosen;
    // Does nothing by default; only the range sheet has a pending answer to end.
    std::function<void()> close = [] { };
};

CalendarGridUse staffMonthGrid()
{
    CalendarGridUse use;
    auto *layout = new QVBoxLayout(use.host.get());
    use.grid = companionCalendarGrid(QDate(2027, 2, 1), QDate(2027, 2, 10), [](QDate) { return QList<CompanionCalendarMark> {}; });
    layout->addWidget(use.grid);
    // The page selects what its grid reports.
    auto selected = std::make_shared<QDate>(2027, 2, 10);
    // The date is shared between this slot and the reader below, since both outlive the function.
    // Using the host as context drops the connection when the window is destroyed.
    QObject::connect(use.grid, &NuvoMonthCalendar::dayChosen, use.host.get(), [selected](QDate date) { *selected = date; });
    use.chosen = [selected] { return selected->toString(Qt::ISODate); };
    return use;
}

// The sheet is meant to be awaited, so a coroutine is started on its answer and left running while
// the test works on the grid.
CalendarGridUse rangeSheetGrid()
{
    CalendarGridUse use;
    QPointer<CompanionDateRangeSheet> sheet
        = new CompanionDateRangeSheet(use.host.get(), QDate(2027, 1, 15), QDate(2027, 1, 20), QDate(2028, 1, 15));
    // The sheet is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, whereas captures would vanish with this temporary lambda while the coroutine is still
    // suspended.
    fireAndForget([](QPointer<CompanionDateRangeSheet> sheet) -> QCoro::Task<void> {
        auto choosing = sheet->chosen();
        (void)co_await std::move(choosing);
    }(sheet));
    use.grid = sheet->findChild<NuvoMonthCalendar *>(QStringLiteral("range-grid"));
    use.chosen = [sheet] {
        // Only the start of the range is reported, so a single chosen day is enough to change the
        // text; with no start, or the sheet gone, it is empty.
        return sheet && sheet->choice().start() ? sheet->choice().start()->toString(Qt::ISODate) : QString();
    };
    // Ends the sheet without a range, so that it is not left waiting when the host is destroyed.
    use.close = [sheet] {
        if (sheet)
            sheet->finish(std::nullopt);
    };
    return use;
}

CalendarGridUse datePickerGrid()
{
    CalendarGridUse use;
    auto *layout = new QVBoxLayout(use.host.get());
    auto *calendar = new NuvoDatePickerCalendar(QDate(2026, 12, 26), QDate(2026, 12, 28), QDate(2027, 2, 10));
    layout->addWidget(calendar);
    use.grid = calendar->grid();
    const QPointer<NuvoDatePickerCalendar> shown(calendar);
    use.chosen = [shown] { return shown ? shown->selectedDate().toString(Qt::ISODate) : QString(); };
    return use;
}

// The weekday label standing above a day's cell.
QString weekdayAbove(NuvoMonthCalendar *grid, QAbstractButton *cell)
{
    // Both centres are mapped into the grid's coordinates, because cells and labels may have
    // different parents. The result means something only once the grid has been laid out.
    const int x = cell->mapTo(grid, cell->rect().center()).x();
    QString nearest;
    int distance = INT_MAX;
    for (QLabel *label : grid->findChildren<QLabel *>(QStringLiteral("nuvo-calendar-weekday"))) {
        const int d = std::abs(label->mapTo(grid, label->rect().center()).x() - x);
        // The nearest label wins, so the label and the cell need not line up to the pixel.
        if (d < distance) {
            distance = d;
            nearest = label->text();
        }
    }
    return nearest;
}

const struct CalendarGridCase {
    const char *use;
    // A function and not a finished calendar, because this table is initialised before main, when
    // no widget may be created yet.
    std::function<CalendarGridUse()> build;
    QString firstWeekday;
    QDate month;
    // The cells shown that may not be chosen: [first, last] of each span, neighbouring days included.
    QList<std::pair<QDate, QDate>> disabled;
    // Must be a day that has a cell, since the click test asserts that its button exists. For the
    // staff calendar it is the Sunday before February.
    QDate disabledDay;
} kCalendarGridCases[] = {
    // 我的排期: weeks from Sunday, the neighbouring months' days shown but never chosen.
    { "staff calendar", staffMonthGrid, QStringLiteral("日"), QDate(2027, 2, 1),
        { { QDate(2027, 1, 31), QDate(2027, 1, 31) }, { QDate(2027, 3, 1), QDate(2027, 3, 6) } }, QDate(2027, 1, 31) },
    // 选择可接日期: weeks from Monday, the days before the first selectable one drawn disabled.
    { "range sheet", rangeSheetGrid, QStringLiteral("一"), QDate(2027, 1, 1), { { QDate(2027, 1, 1), QDate(2027, 1, 14) } },
        QDate(2027, 1, 14) },
    // The reservation's date dialog: weeks from Monday, only the booking window's days may be chosen.
    { "date picker", datePickerGrid, QStringLiteral("一"), QDate(2026, 12, 1), { { QDate(2026, 12, 1), QDate(2026, 12, 25) } },
        QDate(2026, 12, 20) },
};

// Both ends of a span count as disabled. A day in no span is expected to be enabled, so a span
// missing from the table fails the test as well.
bool calendarDayDisabled(const CalendarGridCase &item, QDate date)
{
    for (const auto &[first, last] : item.disabled) {
        if (date >= first && date <= last)
            return true;
    }
    return false;
}

TEST(CompanionCalendarGridsTest, EachScreenStartsItsWeeksAsItSaysAndDrawsTheDaysItRefusesDisabled)
{
    for (const CalendarGridCase &item : kCalendarGridCases) {
        SCOPED_TRACE(item.use);
        CalendarGridUse use = item.build();
        use.host->resize(440, 844);
        use.host->show();
        ASSERT_TRUE(reached([&] { return use.grid && use.grid->isVisible() && use.grid->width() > 0; }));
        runUntilIdle();
        EXPECT_EQ(NuvoMonthCalendar::weekdayNames(use.grid->options().weekStart).first(), item.firstWeekday);
        EXPECT_EQ(use.grid->month(), item.month);
        // Steps back to the first day of the grid's top week; adding 7 keeps the remainder from
        // going negative. 2027-02-01 is a Monday (1), so with weeks from Sunday (7) it is (1 - 7 +
        // 7) % 7 = 1 day back, 2027-01-31. For 2027-01-01, a Friday, with weeks from Monday, it is
        // 4 days back.
        const QDate gridStart = item.month.addDays(-((item.month.dayOfWeek() - int(use.grid->options().weekStart) + 7) % 7));
        for (QDate date = gridStart; date < gridStart.addDays(7 * use.grid->rows()); date = date.addDays(1)) {
            SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
            QAbstractButton *cell = use.grid->dayButton(date);
            // A missing cell is accepted only outside the month; a day of the month without a
            // button fails.
            const bool inMonth = date.month() == item.month.month();
            if (!cell) {
                // Only the sheet and the dialog leave the neighbouring days blank.
                EXPECT_FALSE(inMonth);
                continue;
            }
            EXPECT_EQ(cell->isEnabled(), !calendarDayDisabled(item, date));
            // Every day stands under its own weekday.
            EXPECT_EQ(weekdayAbove(use.grid, cell), NuvoMonthCalendar::weekdayNames(Qt::Monday).at(date.dayOfWeek() - 1));
        }
        use.close();
    }
}

TEST(CompanionCalendarGridsTest, ADayThatMayNotBeChosenIgnoresClicksAndKeys)
{
    for (const CalendarGridCase &item : kCalendarGridCases) {
        SCOPED_TRACE(item.use);
        CalendarGridUse use = item.build();
        use.host->resize(440, 844);
        use.host->show();
        ASSERT_TRUE(reached([&] { return use.grid && use.grid->isVisible(); }));
        // Counts the grid's own reports, so a refused day is checked both at the signal and in
        // what the screen holds.
        QSignalSpy reported(use.grid.data(), &NuvoMonthCalendar::dayChosen);
        const QString before = use.chosen();

        QAbstractButton *refused = use.grid->dayButton(item.disabledDay);
        ASSERT_TRUE(refused);
        QTest::mouseClick(refused, Qt::LeftButton, Qt::NoModifier, refused->rect().center());
        QTest::keyClick(refused, Qt::Key_Return);
        QTest::keyClick(refused, Qt::Key_Space);
        // Lets queued events run first, so a late report could not slip past the zero count.
        runUntilIdle();
        EXPECT_EQ(reported.size(), 0);
        EXPECT_EQ(use.chosen(), before);

        // The keyboard walks over the refused days: from the first day that may be chosen, back leads nowhere.
        use.host->activateWindow();
        // A widget has keyboard focus only in the active window, so without this wait the hasFocus
        // checks below could fail for no fault of the grid.
        ASSERT_TRUE(reached([&] { return use.host->isActiveWindow(); }));
        // The first allowed day comes right after the first span, so that span must be the leading
        // one: February 1, January 15 and December 26 for the three cases. The day after it must
        // be allowed too, as the Right key moves there.
        const QDate edge = item.disabled.first().second.addDays(1);
        ASSERT_TRUE(use.grid->dayButton(edge));
        use.grid->dayButton(edge)->setFocus();
        QTest::keyClick(use.grid->dayButton(edge), Qt::Key_Left);
        EXPECT_TRUE(use.grid->dayButton(edge)->hasFocus());
        QTest::keyClick(use.grid->dayButton(edge), Qt::Key_Right);
        ASSERT_TRUE(use.grid->dayButton(edge.addDays(1))->hasFocus());
        QTest::keyClick(use.grid->dayButton(edge.addDays(1)), Qt::Key_Return);
        ASSERT_TRUE(reached([&] { return reported.size() == 1; }));
        // The signal must carry the day that had the focus, and the screen must then hold that
        // same day as chosen.
        EXPECT_EQ(reported.at(0).at(0).toDate(), edge.addDays(1));
        EXPECT_EQ(use.chosen(), edge.addDays(1).toString(Qt::ISODate));
        use.close();
    }
}

} // namespace
