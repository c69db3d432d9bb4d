/*
 * Checks the picking of a date range in two layers. CompanionDateRangeChoice is driven directly,
 * without widgets: taps fill the start and then the end, edit() redirects the next tap, and month
 * moves stay within the selectable span. The sheet is then driven through its named child buttons
 * over a host window, and its result arrives through a coroutine awaiting chosen(). Both are built
 * from the first selectable, the initial and the last selectable date, in that order.
 */
#include "components/companion/companion_date_range_sheet.h"

#include "async/fire_and_forget.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace testsupport;

namespace {

QDate rangeDay(int year, int month, int day)
{
    return QDate(year, month, day);
}

TEST(CompanionDateRangeChoiceTest, TheFirstSelectableDateDisablesEarlierDaysAndTheMonthBefore)
{
    // The initial date only decides which month is shown; it does not select a day.
    CompanionDateRangeChoice choice(rangeDay(2027, 1, 15), rangeDay(2027, 1, 20), rangeDay(2028, 1, 15));
    EXPECT_EQ(choice.month(), rangeDay(2027, 1, 1));
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(choice.dayEnabled(rangeDay(2027, 1, day)), day >= 15);
    }
    EXPECT_FALSE(choice.canGoBack());
    EXPECT_TRUE(choice.canGoForward());
    // A move before the first month is ignored, not reported, and so is the tap on a disabled day
    // below.
    choice.moveMonth(-1);
    EXPECT_EQ(choice.month(), rangeDay(2027, 1, 1));
    choice.select(rangeDay(2027, 1, 10));
    EXPECT_FALSE(choice.start());
    // The last month has no way forward, and days after the last one are off.
    for (int step = 0; step < 12; ++step)
        choice.moveMonth(1);
    EXPECT_EQ(choice.month(), rangeDay(2028, 1, 1));
    EXPECT_FALSE(choice.canGoForward());
    EXPECT_TRUE(choice.dayEnabled(rangeDay(2028, 1, 15)));
    EXPECT_FALSE(choice.dayEnabled(rangeDay(2028, 1, 16)));
    // Both end months count: twelve in 2027 and January 2028 make 13.
    EXPECT_EQ(choice.months().size(), 13);
    EXPECT_EQ(choice.months().first(), rangeDay(2027, 1, 1));
    EXPECT_EQ(choice.months().last(), rangeDay(2028, 1, 1));
}

TEST(CompanionDateRangeChoiceTest, TheInitialDateIsClampedToTheSelectableMonths)
{
    // A date outside the span shows the nearest selectable month, and none of the three dates
    // becomes a start or an end.
    const struct {
        QDate initial;
        QDate month;
    } cases[] = {
        { rangeDay(2026, 11, 3), rangeDay(2027, 1, 1) },
        { rangeDay(2027, 6, 30), rangeDay(2027, 6, 1) },
        { rangeDay(2029, 3, 1), rangeDay(2028, 1, 1) },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.initial.toString(Qt::ISODate).toStdString());
        const CompanionDateRangeChoice choice(rangeDay(2027, 1, 15), item.initial, rangeDay(2028, 1, 15));
        EXPECT_EQ(choice.month(), item.month);
        EXPECT_FALSE(choice.start());
        EXPECT_FALSE(choice.end());
        EXPECT_EQ(choice.summary(), QStringLiteral("请选择开始日期"));
    }
}

TEST(CompanionDateRangeChoiceTest, PickingAStartThenAnEndGivesTheBandAndTheDayCount)
{
    CompanionDateRangeChoice choice(rangeDay(2027, 3, 1), rangeDay(2027, 3, 1), rangeDay(2028, 3, 1));
    choice.select(rangeDay(2027, 3, 10));
    EXPECT_EQ(choice.summary(), QStringLiteral("请选择结束日期"));
    EXPECT_FALSE(choice.canConfirm());
    // 9 March is within the span that begins on 1 March; it is off only because the start is now
    // the 10th.
    EXPECT_FALSE(choice.dayEnabled(rangeDay(2027, 3, 9)));
    choice.select(rangeDay(2027, 3, 12));
    // Both ends count, so the 10th to the 12th is three days.
    EXPECT_EQ(choice.summary(), QStringLiteral("已选 3 天 · 含首尾日期，全天可接"));
    for (int day = 8; day <= 14; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(choice.inRange(rangeDay(2027, 3, day)), day >= 10 && day <= 12);
        EXPECT_EQ(choice.isEndPoint(rangeDay(2027, 3, day)), day == 10 || day == 12);
    }
    // Further taps move the end; days before the start stay out of reach.
    choice.select(rangeDay(2027, 3, 14));
    EXPECT_EQ(choice.range(), (CompanionDateRange { rangeDay(2027, 3, 10), rangeDay(2027, 3, 14) }));
    choice.select(rangeDay(2027, 3, 5));
    EXPECT_EQ(choice.end(), rangeDay(2027, 3, 14));
}

TEST(CompanionDateRangeChoiceTest, TheSameDayTwiceIsAOneDayRange)
{
    CompanionDateRangeChoice choice(rangeDay(2027, 3, 1), rangeDay(2027, 3, 1), rangeDay(2028, 3, 1));
    choice.select(rangeDay(2027, 3, 20));
    // The second tap fills the end with the start's own date, which completes the range and does
    // not clear it.
    choice.select(rangeDay(2027, 3, 20));
    EXPECT_TRUE(choice.canConfirm());
    EXPECT_EQ(choice.summary(), QStringLiteral("已选 1 天 · 含首尾日期，全天可接"));
}

TEST(CompanionDateRangeChoiceTest, TheFieldsDecideWhatTheNextTapFills)
{
    CompanionDateRangeChoice choice(rangeDay(2027, 3, 1), rangeDay(2027, 3, 1), rangeDay(2028, 3, 1));
    // The end field without a start leaves the start field active.
    choice.edit(true);
    EXPECT_FALSE(choice.pickingEnd());
    choice.select(rangeDay(2027, 3, 10));
    EXPECT_EQ(choice.start(), rangeDay(2027, 3, 10));
    choice.select(rangeDay(2027, 3, 14));
    // The range is now 10 to 14 March. With the start field active, a tap on the 20th replaces the
    // start, and the old end, now before it, is dropped.
    choice.edit(false);
    EXPECT_FALSE(choice.pickingEnd());
    choice.select(rangeDay(2027, 3, 20));
    EXPECT_EQ(choice.start(), rangeDay(2027, 3, 20));
    EXPECT_FALSE(choice.end());
    EXPECT_FALSE(choice.canConfirm());
    EXPECT_EQ(choice.summary(), QStringLiteral("请选择结束日期"));

    // Tapping a field shows the month of its date and closes the month list.
    choice.select(rangeDay(2027, 5, 2));
    // Moves the view away from both chosen dates, so the months checked below can only come from
    // edit().
    choice.moveMonth(3);
    choice.toggleMonthList();
    choice.edit(true);
    EXPECT_FALSE(choice.monthListOpen());
    EXPECT_EQ(choice.month(), rangeDay(2027, 5, 1));
    choice.edit(false);
    EXPECT_EQ(choice.month(), rangeDay(2027, 3, 1));
}

TEST(CompanionDateRangeChoiceTest, DayCountsAndGridRowsFollowTheCalendar)
{
    // Counts are of calendar days, both ends included, not of elapsed hours. 2028 is a leap year,
    // so 28 February to 1 March is the 28th, the 29th and the 1st.
    const struct {
        QDate start;
        QDate end;
        qint64 days;
    } counts[] = {
        { rangeDay(2027, 3, 13), rangeDay(2027, 3, 15), 3 }, // over the spring clock change of many zones
        { rangeDay(2027, 10, 30), rangeDay(2027, 11, 1), 3 }, // over the autumn one
        { rangeDay(2027, 12, 31), rangeDay(2028, 1, 1), 2 },
        { rangeDay(2028, 2, 28), rangeDay(2028, 3, 1), 3 },
        { rangeDay(2027, 1, 1), rangeDay(2027, 12, 31), 365 },
    };
    for (const auto &item : counts) {
        SCOPED_TRACE(item.start.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(CompanionDateRangeChoice::days(item.start, item.end), item.days);
    }
    // Weeks from Monday: February 2027 starts on a Monday (four rows); May 2027 on a Saturday (six).
    EXPECT_EQ(CompanionDateRangeChoice::mondayBlanks(rangeDay(2027, 2, 1)), 0);
    // Rows are the leading blanks plus the days of the month, divided by seven and rounded up: 0 +
    // 28 gives 4, and 5 + 31 = 36 gives 6.
    EXPECT_EQ(CompanionDateRangeChoice::mondayRows(rangeDay(2027, 2, 1)), 4);
    EXPECT_EQ(CompanionDateRangeChoice::mondayBlanks(rangeDay(2027, 5, 1)), 5);
    EXPECT_EQ(CompanionDateRangeChoice::mondayRows(rangeDay(2027, 5, 1)), 6);
    // 1 August 2027 is a Sunday, the most blanks a month can have: 6 + 31 = 37 still fits six
    // rows.
    EXPECT_EQ(CompanionDateRangeChoice::mondayBlanks(rangeDay(2027, 8, 1)), 6);
    EXPECT_EQ(CompanionDateRangeChoice::mondayRows(rangeDay(2027, 8, 1)), 6);
}

// The sheet over a window: the answer comes only through "确认日期".
struct DateRangeSheetFixture {
    QWidget host;
    // Becomes null once the sheet is deleted, which the destructor relies on.
    QPointer<CompanionDateRangeSheet> sheet;
    // The outer optional tells whether the sheet has answered at all; the inner one is empty when
    // it was left without a range.
    std::optional<std::optional<CompanionDateRange>> answer;

    // The host is shown first, since a child widget is not visible until its window is. The
    // constructor waits for the sheet, so tests can click at once.
    explicit DateRangeSheetFixture(QSize size = QSize(440, 844))
    {
        host.resize(size);
        host.show();
        sheet = new CompanionDateRangeSheet(&host, QDate(2027, 1, 15), QDate(2027, 1, 20), QDate(2028, 1, 15));
        // The fixture is passed as a parameter because a coroutine keeps its parameters in its own
        // frame. A capture would live in the temporary lambda, which is gone after this statement.
        fireAndForget([](DateRangeSheetFixture *self) -> QCoro::Task<void> {
            QPointer<CompanionDateRangeSheet> sheet = self->sheet;
            auto choosing = sheet->chosen();
            self->answer = co_await std::move(choosing);
        }(this));
        EXPECT_TRUE(reached([this] { return sheet && sheet->isVisible(); }));
    }
    // The coroutine writes to answer through a pointer to this fixture, so it must end before the
    // members go. A test that stops early still has an open sheet, which is finished here; after a
    // normal answer the wait ends at once.
    ~DateRangeSheetFixture()
    {
        if (sheet)
            sheet->finish(std::nullopt);
        (void)reached([this] { return answer.has_value(); });
    }

    template<class T> T *find(const QString &key) const { return sheet->findChild<T *>(key); }
    // Returns void because the ASSERT macros need it; a failure leaves this helper, not the
    // calling test. The enabled check matters since click() does nothing on a disabled button.
    void click(const QString &key) const
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }
};

TEST(CompanionDateRangeSheetTest, ConfirmAnswersTheRangeAcrossAMonthBoundary)
{
    DateRangeSheetFixture f;
    EXPECT_TRUE(f.sheet->fieldsSideBySide());
    EXPECT_FALSE(f.find<QToolButton>(QStringLiteral("range-previous"))->isEnabled());
    EXPECT_FALSE(f.find<QAbstractButton>(QStringLiteral("range-day-2027-01-14"))->isEnabled());
    EXPECT_FALSE(f.find<QPushButton>(QStringLiteral("range-confirm"))->isEnabled());
    f.click(QStringLiteral("range-day-2027-01-30"));
    f.click(QStringLiteral("range-next"));
    // February's cells are made anew and still show the band of a range begun in January.
    f.click(QStringLiteral("range-day-2027-02-02"));
    // The checked state marks the whole band, not just its ends: 1 February lies between the two
    // days tapped.
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("range-day-2027-02-01"))->isChecked());
    f.click(QStringLiteral("range-previous"));
    EXPECT_TRUE(f.find<QAbstractButton>(QStringLiteral("range-day-2027-01-31"))->isChecked());
    EXPECT_FALSE(f.find<QAbstractButton>(QStringLiteral("range-day-2027-01-29"))->isChecked());
    EXPECT_EQ(f.find<QAbstractButton>(QStringLiteral("range-day-2027-01-30"))->accessibleName(),
        QStringLiteral("2027年1月30日"));
    EXPECT_TRUE(f.find<QPushButton>(QStringLiteral("range-end"))->text().endsWith(QStringLiteral("2027年2月2日")));
    f.click(QStringLiteral("range-confirm"));
    // The answer comes through the coroutine, so it is awaited; ASSERT stops the test before an
    // empty optional is dereferenced.
    ASSERT_TRUE(reached([&] { return f.answer.has_value(); }));
    EXPECT_EQ(*f.answer, (CompanionDateRange { QDate(2027, 1, 30), QDate(2027, 2, 2) }));
}

// A full range is picked before each way out, so the empty answer comes from leaving and not from
// a missing choice.
TEST(CompanionDateRangeSheetTest, EveryOtherWayOutAnswersNothing)
{
    for (const char *way : { "range-close", "range-cancel", "escape" }) {
        SCOPED_TRACE(way);
        // A new fixture for each way, as leaving ends the sheet.
        DateRangeSheetFixture f;
        f.click(QStringLiteral("range-day-2027-01-20"));
        f.click(QStringLiteral("range-day-2027-01-22"));
        if (QLatin1String(way) == QLatin1String("escape"))
            QTest::keyClick(f.sheet, Qt::Key_Escape);
        else
            f.click(QString::fromLatin1(way));
        ASSERT_TRUE(reached([&] { return f.answer.has_value(); }));
        EXPECT_FALSE(f.answer->has_value());
    }
}

TEST(CompanionDateRangeSheetTest, TheMonthListShowsTheChosenMonth)
{
    DateRangeSheetFixture f;
    f.click(QStringLiteral("range-month"));
    EXPECT_TRUE(f.sheet->choice().monthListOpen());
    f.click(QStringLiteral("range-month-2027-06"));
    EXPECT_FALSE(f.sheet->choice().monthListOpen());
    EXPECT_EQ(f.find<QPushButton>(QStringLiteral("range-month"))->text(), QStringLiteral("2027年6月"));
    // The sheet opened on January, so finding a June cell shows that the grid followed the list.
    EXPECT_NE(f.find<QAbstractButton>(QStringLiteral("range-day-2027-06-30")), nullptr);
}

TEST(CompanionDateRangeSheetTest, NarrowWindowsStackTheFields)
{
    // The border is the window width: 319 stacks the fields and 320 puts them side by side.
    const struct {
        QSize size;
        bool sideBySide;
    } cases[] = { { QSize(319, 700), false }, { QSize(320, 700), true }, { QSize(1440, 900), true } };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.size.width());
        DateRangeSheetFixture f(item.size);
        EXPECT_EQ(f.sheet->fieldsSideBySide(), item.sideBySide);
        EXPECT_LE(f.sheet->sheet()->width(), CompanionDateRangeSheet::kMaxWidth);
        // A window 700 high allows about 616; the extra pixel absorbs the cut to a whole number.
        EXPECT_LE(f.sheet->sheet()->height(), int(item.size.height() * 0.88) + 1);
    }
}

} // namespace
