// The staff calendar in the real app against the local platform: 旅行者苏苏 opens "/companion/provider/calendar",
// sees the sample ranges (whole days, a range over Beijing midnight, a reservation on a declared day), declares
// three days through the range sheet and removes them again.
#include "e2e/platform/platform_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_calendar_views.h"
#include "components/companion/companion_date_range_sheet.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_calendar_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/companion/companion_calendar_state.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

// Drives one long journey through the calendar page and checks both its view state (month,
// selected day, entries) and the labels and buttons that are visible. The fixture's helpers page
// month by month until a wanted day is on screen, then tap its cell by object name. Expected dates
// are offsets from today in Beijing, so the checks move along with the day of the run. The steps
// share one window and build on each other: the range declared in the sheet is later found by its
// label and removed.
const QString kCalendarStaffPhone = QStringLiteral("13800000006");

class CompanionCalendarJourneyTest : public PlatformJourneyTest {
protected:
    CompanionCalendarJourneyTest()
    {
        shotSizes = { QSize(440, 844), QSize(1440, 900) };
    }

    // The scope is looked up in the window at each call, so the window must exist before this or
    // router() is used.
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    static void tap(QWidget *widget)
    {
        // A failed assertion here leaves tap() only; the failure is recorded and the caller runs
        // on to its next step.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    template<typename T = QAbstractButton> T *named(QWidget *root, const QString &name) const
    {
        // Hidden widgets may carry the same name, so the first visible one counts. Null means none
        // is visible, which lets waitFor poll this.
        for (T *candidate : root->findChildren<T *>(name)) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    static bool showsLabel(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    // Shows the month of date on the page and taps its day.
    void selectDay(CompanionCalendarPage *page, QDate date)
    {
        // Months are compared by their first day. For 2025-03-12 that is 2025-03-01, so a page
        // showing 2025-01-01 takes two taps on "calendar-next".
        const QDate month(date.year(), date.month(), 1);
        while (page->state()->state().month != month) {
            const bool forward = page->state()->state().month < month;
            tap(named(page, forward ? QStringLiteral("calendar-next") : QStringLiteral("calendar-previous")));
            // Wait until a value is there and no load is running before the month is compared
            // again.
            waitFor([&] { return page->state()->state().entries.hasValue() && !page->state()->state().entries.isLoading(); });
        }
        waitFor([&] { return named(page, dayKey(date)) != nullptr; });
        tap(named(page, dayKey(date)));
        waitFor([&] { return page->state()->state().selected == date; });
    }

    // The same in the sheet, whose grid holds the shown month's days only.
    void tapSheetDay(CompanionDateRangeSheet *sheet, QDate date)
    {
        const QDate month(date.year(), date.month(), 1);
        // The sheet's month is read again from choice() after each tap, without a wait in between.
        while (sheet->choice().month() != month)
            tap(named(sheet, sheet->choice().month() < month ? QStringLiteral("range-next") : QStringLiteral("range-previous")));
        // mid(9) cuts off "calendar-": "calendar-day-2025-03-12" becomes "day-2025-03-12", and the
        // sheet's cell is "range-day-2025-03-12".
        waitFor([&] { return named(sheet, QStringLiteral("range-") + dayKey(date).mid(9)) != nullptr; });
        tap(named(sheet, QStringLiteral("range-") + dayKey(date).mid(9)));
    }

    static QString dayKey(QDate date) { return QStringLiteral("calendar-day-") + date.toString(QStringLiteral("yyyy-MM-dd")); }
    // Month and day have no leading zeros, as in 2025年3月5日; the label checks compare whole texts,
    // so padding would make them fail.
    static QString longDate(QDate date) { return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day()); }
};

TEST_F(CompanionCalendarJourneyTest, TheStaffMemberSeesRangesDeclaresDaysAndRemovesThem)
{
    start();
    signInToHome(kCalendarStaffPhone, kSamplePassword);
    // Beijing is eight hours ahead of UTC: at 17:30 UTC on 4 March it is already 5 March there.
    // The machine's own time zone plays no part.
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();

    router()->go(QStringLiteral("/companion/provider/calendar"));
    waitFor([&] { return dynamic_cast<CompanionCalendarPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<CompanionCalendarPage *>(router()->currentPage());
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/companion/provider/calendar"));
    waitFor([&] { return page->state()->state().entries.hasValue() && !page->state()->state().entries.isLoading(); });
    EXPECT_EQ(page->state()->state().selected, today);

    // Day 6: whole declared days 5 to 7 and the reservation of a booking on top of them.
    const QDate busyDay = today.addDays(6);
    selectDay(page, busyDay);
    waitFor([&] {
        return showsLabel(page, longDate(today.addDays(5)) + QStringLiteral(" 至 ") + longDate(today.addDays(7)) + QStringLiteral("（全天）"))
            && showsLabel(page, QStringLiteral("迪士尼全天陪玩 · 排队规划与拍照"));
    });
    EXPECT_TRUE(showsLabel(page, QStringLiteral("10:00 – 20:00")));
    screenshot(QStringLiteral("companion-calendar-ranges"));
    // Day 4 ends in the range over Beijing midnight.
    selectDay(page, today.addDays(4));
    // An end on the following day is written with its month and day. If today is 1 March, day 4 is
    // 5 March and the label reads "22:00 – 3月6日 02:00".
    waitFor([&] {
        return showsLabel(page, QStringLiteral("22:00 – %1月%2日 02:00").arg(today.addDays(5).month()).arg(today.addDays(5).day()));
    });

    // Declare days 40 to 42 through the sheet.
    const QDate first = today.addDays(40);
    const QDate last = today.addDays(42);
    tap(named<QPushButton>(page, QStringLiteral("calendar-add")));
    CompanionDateRangeSheet *sheet = nullptr;
    // The sheet is searched from the window, and again on each poll, until it exists and is
    // visible.
    waitFor([&] {
        sheet = window->findChild<CompanionDateRangeSheet *>();
        return sheet && sheet->isVisible();
    });
    tapSheetDay(sheet, first);
    tapSheetDay(sheet, last);
    waitFor([&] { return showsLabel(sheet, QStringLiteral("已选 3 天 · 含首尾日期，全天可接")); });
    screenshot(QStringLiteral("companion-calendar-sheet"));
    tap(named<QPushButton>(sheet, QStringLiteral("range-confirm")));
    const QString declared = longDate(first) + QStringLiteral(" 至 ") + longDate(last) + QStringLiteral("（全天）");
    // The page moves to the first declared day by itself; no selectDay is called here.
    waitFor([&] { return page->state()->state().selected == first && showsLabel(page, declared); });
    EXPECT_EQ(page->state()->state().month, QDate(first.year(), first.month(), 1));

    // And remove them again.
    QString removeKey;
    // The test does not know the new entry's id, so it finds the entry by its whole-day label and
    // builds the remove button's name from the id.
    for (const CompanionCalendarEntry &entry : page->state()->state().entries.value().items) {
        if (companionCalendarWholeDayLabel(entry) == declared)
            removeKey = QStringLiteral("calendar-remove-") + entry.id;
    }
    // Without a match there is nothing to remove, so the test ends here instead of looking for a
    // button with an empty name.
    ASSERT_FALSE(removeKey.isEmpty());
    tap(named<QPushButton>(page, removeKey));
    NuvoAlertDialog *dialog = nullptr;
    waitFor([&] {
        dialog = window->findChild<NuvoAlertDialog *>(QStringLiteral("calendar-remove-dialog"));
        return dialog && dialog->isVisible();
    });
    QPushButton *confirm = nullptr;
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == QStringLiteral("确认移除"))
            confirm = candidate;
    }
    tap(confirm);
    // Both are needed: the label must be gone and the empty-day view must have taken its place.
    waitFor([&] { return !showsLabel(page, declared) && named<QWidget>(page, QStringLiteral("calendar-day-empty")) != nullptr; });
    EXPECT_TRUE(showsLabel(page, QStringLiteral("当天暂无排期")));
    EXPECT_EQ(page->state()->state().selected, first);
}

} // namespace
} // namespace e2e
