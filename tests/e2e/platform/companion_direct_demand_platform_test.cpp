// A free-form demand in the real app against the local platform: 林小雨 publishes one from the home entry's
// "发布需求" (an offer the form refuses first) and lands on the booking's path; 旅行者苏苏 then finds it among her open
// requests and claims it. 陈一舟 revises his waiting demand, whose title holds markup shown as text.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_input_rules.h"
#include "api/companion/companion_service_formats.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_choice_sheet.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/companion/companion_scaffold.h"
#include "components/common/nuvo_date_picker.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_value_label.h"
#include "constants/routes/app_routes.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_claim_progress_page.h"
#include "pages/companion/companion_direct_demand_page.h"
#include "pages/companion/companion_home_entry.h"
#include "pages/companion/companion_provider_order_tab.h"
#include "pages/companion/companion_provider_workbench_page.h"
#include "pages/companion/companion_request_page.h"
#include "components/common/nuvo_paged_list_base.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/input_method_typing.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace e2e {
namespace {

using DemandJourneyField = CompanionDirectDemandForm::Field;

// Steps both tests share for filling in the demand form and answering its dialogs. Each helper
// that opens something waits on what the app then shows or holds in its state, since pages, sheets
// and alerts arrive through the event loop and not by the time tap returns.
class CompanionDirectDemandJourneyTest : public CompanionJourneyTest {
protected:
    // Waits for navigation away from the page passed in and gives back the new one. Both
    // conditions matter: the identity check stops a page of type P that was already showing from
    // matching at once, and the cast rejects other pages passed on the way. If the old page is
    // deleted meanwhile, the QPointer reads null and the comparison still holds.
    template<typename P> P *waitForPage(const QPointer<QWidget> &before)
    {
        waitFor([&] {
            QWidget *page = router()->currentPage();
            return page != before && dynamic_cast<P *>(page) != nullptr;
        });
        // Null when the page on screen is not a P, so callers assert on the result before using
        // it.
        return dynamic_cast<P *>(router()->currentPage());
    }
    // Replaces a field's text the way a user would, by key press and input method commit, so that
    // the edit's own signals run. The fatal assertion needs a void function and returns from this
    // helper only; the test itself goes on.
    static void retype(CompanionDirectDemandPage *page, DemandJourneyField field, const QString &text)
    {
        QLineEdit *edit = page->field(field);
        ASSERT_TRUE(edit);
        // The old text goes first, so a field holding "01" ends up as "450" and not as a mix of
        // the two.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        testsupport::commitWithInputMethod(edit, text);
    }
    // Finds the error label by the naming rule "<field's object name>-error". The field itself
    // must exist, as it is dereferenced here; a missing label comes back as null.
    static QLabel *errorOf(CompanionDirectDemandPage *page, DemandJourneyField field)
    {
        return page->findChild<QLabel *>(page->field(field)->objectName() + QStringLiteral("-error"));
    }
    void pickService(CompanionDirectDemandPage *page, const QString &label)
    {
        tap(page->findChild<MineSettingRow *>(QStringLiteral("direct-demand-service")));
        // Declared outside the lambda so that the sheet found by the last poll is still at hand
        // afterwards.
        NuvoChoiceSheet *sheet = nullptr;
        waitFor([&] {
            sheet = window->findChild<NuvoChoiceSheet *>(QStringLiteral("nuvo-choice-sheet"));
            return sheet && sheet->isVisible();
        });
        // Options share one object name, so the accessible name tells them apart. It stays null if
        // no option carries the label.
        QPushButton *option = nullptr;
        for (QPushButton *candidate : sheet->findChildren<QPushButton *>(QStringLiteral("nuvo-choice-option")))
            if (candidate->accessibleName() == label)
                option = candidate;
        tap(option);
        // The choice counts once the page's state shows it, since the steps that follow read what
        // the service filled in.
        waitFor([&] { return page->state()->state().serviceText() == label; });
    }
    // Picks the day on the dialog's calendar directly, which avoids paging through months, then
    // confirms it with the dialog's button.
    void pickDate(CompanionDirectDemandPage *page, const QDate &date)
    {
        tap(page->findChild<MineSettingRow *>(QStringLiteral("direct-demand-date")));
        NuvoDatePickerDialog *dialog = nullptr;
        waitFor([&] {
            dialog = window->findChild<NuvoDatePickerDialog *>(QStringLiteral("nuvo-date-picker"));
            return dialog && dialog->isVisible();
        });
        dialog->calendar()->setSelectedDate(date);
        tap(button(dialog, QStringLiteral("确定")));
        // This asks only that some start is set, not which one; the publishing test compares the
        // exact day later with the platform's start_at.
        waitFor([&] { return page->state()->state().form.start.has_value(); });
    }
    // The open alert of the demand page, with its message.
    NuvoAlertDialog *alertSaying(const QString &message)
    {
        NuvoAlertDialog *shown = nullptr;
        waitFor([&] {
            // Cleared at each poll, so an alert seen earlier and closed since is not returned.
            // Several alerts can share the object name, hence the checks for visibility and for
            // the message, which may be just part of the text.
            shown = nullptr;
            for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(QStringLiteral("direct-demand-alert"))) {
                auto *text = dialog->findChild<QLabel *>(QStringLiteral("nuvo-alert-message"));
                if (dialog->isVisible() && text && text->text().contains(message))
                    shown = dialog;
            }
            return shown != nullptr;
        });
        return shown;
    }
    void closeAlert(NuvoAlertDialog *dialog)
    {
        // The dialog may be deleted as it closes, which would leave the raw pointer dangling. The
        // QPointer turns null instead, and either deleted or hidden counts as closed.
        QPointer<NuvoAlertDialog> open(dialog);
        tap(button(dialog, QStringLiteral("知道了")));
        waitFor([&] { return !open || !open->isVisible(); });
    }
    // Days ahead of today in Beijing.
    static QDate beijingDay(int days)
    {
        // The date is taken after converting to Beijing time, eight hours ahead of UTC. At 17:00
        // UTC on 1 May it is already 2 May there, so beijingDay(3) is 5 May.
        return companionShanghaiDate(Instant::fromDateTime(QDateTime::currentDateTimeUtc())).date().addDays(days);
    }
};

TEST_F(CompanionDirectDemandJourneyTest, ABuyerPublishesADemandAndStaffClaimIt)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    // From the home entry's "发布需求".
    QPushButton *entry = nullptr;
    waitFor([&] {
        for (CompanionHomeEntry *home : window->findChildren<CompanionHomeEntry *>())
            if (home->isVisible())
                entry = button(home, QStringLiteral("发布需求"));
        return entry != nullptr;
    });
    // Must be taken before the tap, or waitForPage could be handed the new page and wait for yet
    // another.
    QPointer<QWidget> before = router()->currentPage();
    tap(entry);
    auto *page = waitForPage<CompanionDirectDemandPage>(before);
    ASSERT_TRUE(page);
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/companion/demands/new"));
    // The page is current before its form is ready, so both the form and a field are awaited
    // before anything is typed.
    waitFor([&] { return page->state()->state().formShown() && page->field(DemandJourneyField::offer); });
    EXPECT_EQ(page->state()->state().serviceText(), QStringLiteral("请选择服务类型"));

    pickService(page, QStringLiteral("城市漫步讲解"));
    // The place comes in with the chosen service. The test does not type it, and the booking's
    // location_name is checked against this same text after publishing.
    EXPECT_EQ(page->field(DemandJourneyField::location)->text(), QStringLiteral("外滩观景平台"));
    retype(page, DemandJourneyField::duration, QStringLiteral("180"));
    // The one bad value among otherwise complete entries: correcting it alone to "450" later
    // enables the button, which shows that the offer was what held it back.
    retype(page, DemandJourneyField::offer, QStringLiteral("01"));
    retype(page, DemandJourneyField::adults, QStringLiteral("2"));
    retype(page, DemandJourneyField::contactName, QStringLiteral("林小雨"));
    retype(page, DemandJourneyField::contactPhone, QStringLiteral("13800000001"));
    // The notes are a QPlainTextEdit, which retype cannot handle as it works on the page's
    // QLineEdit fields.
    testsupport::commitWithInputMethod(
        page->findChild<QPlainTextEdit *>(QStringLiteral("direct-demand-notes")), QStringLiteral("想拍外滩夜景，节奏慢一点"));
    pickDate(page, beijingDay(3));
    tap(page->findChild<QCheckBox *>(QStringLiteral("direct-demand-accept")));
    waitFor([&] { return page->state()->state().form.accepted; });

    // "01" is no offer: the field says so, the bar shows no price and the button stays off.
    QLabel *offerError = errorOf(page, DemandJourneyField::offer);
    ASSERT_TRUE(offerError);
    EXPECT_TRUE(offerError->isVisible());
    EXPECT_EQ(offerError->text(), QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数"));
    EXPECT_TRUE(showsText(page, QStringLiteral("待报价")));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    screenshot(QStringLiteral("companion-direct-demand-invalid"));

    retype(page, DemandJourneyField::offer, QStringLiteral("450"));
    // Read without a wait, so the error has to go as soon as the text changes, while the button is
    // given time to follow.
    EXPECT_FALSE(offerError->isVisible());
    waitFor([&] { return page->submitButton()->isEnabled(); });
    EXPECT_TRUE(showsText(page, QStringLiteral("¥450.00")));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认报价并发布需求"));
    screenshot(QStringLiteral("companion-direct-demand"));
    auto *form = page->findChild<QScrollArea *>(QStringLiteral("direct-demand-form"));
    ASSERT_TRUE(form);
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    screenshot(QStringLiteral("companion-direct-demand-rules"), { .sizes = { QSize(440, 844) } });

    // The platform publishes the demand but its answer is lost (and so are the answers to the attempts Qt's network
    // layer makes again on a closed connection): the form stays locked and the page cannot be left.
    const QString lost = QStringLiteral("http:POST /api/v2/companion/bookings=lose");
    ASSERT_TRUE(platform.armFaults({ lost, lost, lost, lost }));
    tap(page->submitButton());
    // A pending write alone could still be on its way. Pending with no command running means the
    // attempt has ended and its outcome is unknown.
    waitFor([&] { return page->state()->state().pendingWrite && !page->state()->state().commandRunning; });
    closeAlert(alertSaying(QStringLiteral("网络连接失败")));
    // The same button now serves to settle the earlier attempt, so the later tap on it is a check
    // and not a fresh demand.
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("核对发布结果"));
    EXPECT_FALSE(page->field(DemandJourneyField::offer)->isEnabled());
    tap(page->scaffold()->appBar()->leadingButton());
    NuvoAlertDialog *blocked = alertSaying(QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    screenshot(QStringLiteral("companion-direct-demand-pending"), { .sizes = { QSize(440, 844) } });
    closeAlert(blocked);
    // Compares the page object and not just the route, because the unsettled write lives in this
    // page's state.
    EXPECT_EQ(router()->currentPage(), page);
    // A location opened from elsewhere (a clicked notification) is refused the same way, and so is a tab switch.
    router()->go(QStringLiteral("/messages"));
    // Each alert is closed before the next attempt, otherwise alertSaying would find the earlier
    // one still open and prove nothing about the new refusal.
    closeAlert(alertSaying(QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单")));
    router()->goBranch(4, false);
    closeAlert(alertSaying(QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单")));
    EXPECT_EQ(router()->currentPage(), page);

    // "核对发布结果" sends the same body under the same key: the platform answers the demand it made, no second one.
    tap(page->submitButton());
    // The platform assigns the id, so just its prefix can be expected here; the count of demands
    // further down relies on the same prefix.
    waitFor([&] { return router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-66")); });
    const QString bookingId = router()->currentLocation().mid(QStringLiteral("/companion/bookings/").size());
    EXPECT_EQ(router()->currentLocation(), AppRoutes::companionBookingPath(bookingId));
    // Read from the platform with a token of the buyer's, so the checks cover what was stored and
    // not what the app believes it sent.
    const Json booking = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + bookingId, nullptr,
        signedInToken(kFirstPhone)).value("data", Json::object());
    EXPECT_EQ(booking["status"], "MATCHING");
    EXPECT_EQ(booking["source_kind"], "direct_demand_v1");
    // The offer of 450 yuan in hundredths: 450 × 100 = 45000.
    EXPECT_EQ(booking["payable_minor"], 45000);
    EXPECT_EQ(booking["notes"], "想拍外滩夜景，节奏慢一点");
    // The demand as the form sent it: the place, duration and party typed, the chosen day's 06:00 Beijing.
    EXPECT_EQ(booking["location_name"], "外滩观景平台");
    EXPECT_EQ(booking["duration_minutes"], 180);
    EXPECT_EQ(booking["adults"], 2);
    EXPECT_EQ(booking["children"], 0);
    // Compared as instants, so the time zone the platform writes does not matter: 06:00 on 5 May
    // in Beijing equals 22:00 UTC on 4 May.
    EXPECT_EQ(Instant::parseIso(JsonRead::lenientString(booking, "start_at")), companionDirectDemandDateStart(beijingDay(3)))
        << booking.dump();
    // Has to be read before the claim below, which takes the booking out of MATCHING.
    const Json waiting = platformRequest("GET", QStringLiteral("/api/v1/companion/bookings?scope=buyer&status_group=matching"),
        nullptr, signedInToken(kFirstPhone)).value("data", Json::object());
    // One demand only, however often the lost answer was settled (the other waiting bookings are other samples).
    int demands = 0;
    for (const Json &item : waiting.value("items", Json::array()))
        demands += JsonRead::lenientString(item, "id").startsWith(QStringLiteral("cb-66")) ? 1 : 0;
    EXPECT_EQ(demands, 1);

    // 苏苏 finds it among her open requests and claims it.
    switchTo(QStringLiteral("13800000006"));
    router()->go(QStringLiteral("/companion/provider"));
    CompanionProviderOrderTab *open = nullptr;
    // The workbench, its tab and the tab's list may each be absent on early polls, so each is
    // checked before use. The search goes through the list's store and not its rows, so the
    // request counts even when it is not scrolled into view.
    waitFor([&] {
        auto *workbench = dynamic_cast<CompanionProviderWorkbenchPage *>(router()->currentPage());
        open = workbench ? workbench->orderTab(0) : nullptr;
        if (!open || !open->list())
            return false;
        for (const CompanionBooking &request : pagedItems<CompanionBooking>(open->list()->store()))
            if (request.id == bookingId)
                return true;
        return false;
    });
    auto *request = openPage<CompanionRequestPage>(AppRoutes::companionRequestPath(bookingId));
    ASSERT_TRUE(request);
    waitFor([&] { return request->claimButton()->isEnabled(); });
    before = router()->currentPage();
    tap(request->claimButton());
    ASSERT_TRUE(waitForPage<CompanionClaimProgressPage>(before));
    // Staff made the claim, but the booking is read as the buyer, so this also shows that the new
    // status reaches her side.
    const Json held = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + bookingId, nullptr,
        signedInToken(kFirstPhone)).value("data", Json::object());
    EXPECT_EQ(held["status"], "CANDIDATE_HELD");
}

// A waiting demand revised (only its date, people and notes change; its title holds markup, shown as text), and
// one whose quote ran out published again.
TEST_F(CompanionDirectDemandJourneyTest, ABuyerRevisesOneDemandAndPublishesAnotherAgain)
{
    start();
    signInToHome(kSecondPhone, kSamplePassword);
    auto *page = openPage<CompanionDirectDemandPage>(AppRoutes::companionDirectDemandRevisePath(QStringLiteral("cb-6601")));
    ASSERT_TRUE(page);
    // The form can be checked only once the existing booking has loaded into it, which the
    // original value signals.
    waitFor([&] { return page->state()->state().original.has_value() && page->field(DemandJourneyField::adults); });
    auto *service = page->findChild<MineSettingRow *>(QStringLiteral("direct-demand-service"));
    ASSERT_TRUE(service && service->valueLabel());
    // The full text is compared, since a label may shorten what it draws. Plain text format
    // matters because Qt's automatic format would take the <b> tags for markup and show bold text
    // instead of the characters.
    EXPECT_EQ(service->valueLabel()->fullText(), QStringLiteral("<b>亲子</b>迪士尼 · 自由行陪同"));
    EXPECT_EQ(service->valueLabel()->textFormat(), Qt::PlainText);
    // A revision leaves price and contact alone: these fields are locked and the bar keeps the
    // agreed ¥880.00.
    EXPECT_FALSE(page->field(DemandJourneyField::offer)->isEnabled());
    EXPECT_FALSE(page->field(DemandJourneyField::contactPhone)->isEnabled());
    EXPECT_TRUE(showsText(page, QStringLiteral("¥880.00")));

    retype(page, DemandJourneyField::adults, QStringLiteral("3"));
    pickDate(page, beijingDay(5));
    tap(page->findChild<QCheckBox *>(QStringLiteral("direct-demand-accept")));
    waitFor([&] { return page->submitButton()->isEnabled(); });
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认并更新需求"));
    screenshot(QStringLiteral("companion-direct-demand-revise"));
    tap(page->submitButton());
    waitFor([&] { return router()->currentLocation() == AppRoutes::companionBookingPath(QStringLiteral("cb-6601")); });
    const Json revised = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/cb-6601"), nullptr,
        signedInToken(kSecondPhone)).value("data", Json::object());
    EXPECT_EQ(revised["adults"], 3);
    EXPECT_EQ(revised["version"], 2);

    // The demand whose quote ran out is published again at a fresh quote; its notes and contact stay as they were.
    page = openPage<CompanionDirectDemandPage>(AppRoutes::companionDirectDemandRequotePath(QStringLiteral("cb-6602")));
    ASSERT_TRUE(page);
    waitFor([&] { return page->state()->state().original.has_value() && page->field(DemandJourneyField::offer); });
    EXPECT_EQ(page->state()->state().title(), QStringLiteral("重新发布需求"));
    // The earlier offer is filled in already, written with two decimals, and the test leaves it as
    // it is.
    EXPECT_EQ(page->field(DemandJourneyField::offer)->text(), QStringLiteral("360.00"));
    EXPECT_FALSE(page->findChild<QPlainTextEdit *>(QStringLiteral("direct-demand-notes"))->isEnabled());
    // Ticking the box is the one step needed here: offer, date and party all come from the earlier
    // demand.
    tap(page->findChild<QCheckBox *>(QStringLiteral("direct-demand-accept")));
    waitFor([&] { return page->submitButton()->isEnabled(); });
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认报价并重新发布"));
    screenshot(QStringLiteral("companion-direct-demand-requote"), { .sizes = { QSize(440, 844) } });
    tap(page->submitButton());
    // Publishing again lands on the same id, so the demand is renewed in place and no second
    // booking takes over.
    waitFor([&] { return router()->currentLocation() == AppRoutes::companionBookingPath(QStringLiteral("cb-6602")); });
    const Json again = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/cb-6602"), nullptr,
        signedInToken(kSecondPhone)).value("data", Json::object());
    EXPECT_EQ(again["quote_expired"], false);
    // The whole array is compared, so an extra action would fail the test as surely as a missing
    // one.
    EXPECT_EQ(again["allowed_actions"], Json::array({ "revise" }));
}

} // namespace
} // namespace e2e
