// The staff workbench in the real app against the local platform: an applicant's form (one empty field first,
// then sent for review), a rejected applicant's reason shown as text, and the approved staff member's working
// view with its counts, both order tabs, the date filter, the order-taking switch and the income tile.
#include "e2e/platform/platform_journey.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_service_formats.h"
#include "components/common/nuvo_date_picker.h"
#include "components/common/nuvo_list_view.h"
#include "components/companion/companion_provider_request_card.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/companion/companion_provider_workbench_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/mine/mine_compact_switch.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_benefits_page.h"
#include "pages/companion/companion_provider_order_tab.h"
#include "pages/companion/companion_provider_workbench_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_provider_order_tab_state.h"
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

// Shared helpers for the three tests below. Each test starts the app, signs in by phone and opens
// the workbench, then finds widgets by object name and compares what they show with what the
// platform answers over its own HTTP interface.
class CompanionProviderWorkbenchJourneyTest : public PlatformJourneyTest {
protected:
    // Looked up in the window on every call, so it works only while the window shows an
    // AppProviderScope. The router is read from this same container.
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // Goes to the workbench and waits until its profile has loaded. The cast is repeated after the
    // wait, so the result is null when another page is current; callers assert it before use.
    CompanionProviderWorkbenchPage *openWorkbench()
    {
        // Remembers the page shown before the navigation, so that a workbench already open is not
        // taken for the new one. The QPointer turns null if that page is deleted meanwhile, which
        // keeps the comparison valid.
        const QPointer<QWidget> before = router()->currentPage();
        router()->go(QStringLiteral("/companion/provider"));
        waitFor([&] {
            auto *page = dynamic_cast<CompanionProviderWorkbenchPage *>(router()->currentPage());
            return page && page != before.data() && page->state()->state().profile.hasValue()
                && !page->state()->state().profile.isLoading();
        });
        return dynamic_cast<CompanionProviderWorkbenchPage *>(router()->currentPage());
    }

    // Widgets of a replaced view can outlive it for a moment and carry the same object name, so a
    // plain findChild could return a hidden one. Returns null when no visible label has the name,
    // which the waits below use as "not yet".
    static QLabel *visibleLabel(QWidget *root, const QString &name)
    {
        for (QLabel *label : root->findChildren<QLabel *>(name)) {
            if (label->isVisible())
                return label;
        }
        return nullptr;
    }

    // Compares the whole text of a label, so a part of a longer sentence does not match. Text
    // painted by a list's delegate is not in a QLabel and is not found here.
    static bool showsText(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    static void tap(QWidget *widget)
    {
        // A failed assertion leaves only this helper; the calling test records the failure and
        // runs on without the click.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Fills a form field by its key: "real_name" finds the widget named "provider-form:real_name".
    // The text replaces what was there and is set directly, without key events, for single-line
    // and multi-line fields alike.
    static void type(QWidget *root, const QString &key, const QString &text)
    {
        QWidget *field = root->findChild<QWidget *>(QStringLiteral("provider-form:") + key);
        ASSERT_TRUE(field);
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(text);
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
            edit->setPlainText(text);
    }

    // Reads the profile as the platform holds it, with a token of its own rather than through the
    // app's state, so it shows what was really stored. An answer without "data" gives an empty
    // object.
    [[nodiscard]] Json profileOf(const QString &phone)
    {
        return platformRequest("GET", QStringLiteral("/api/v2/companion/provider/profile"), nullptr, signedInToken(phone))
            .value("data", Json::object());
    }

    // The days ahead of today in Beijing.
    static QDate beijingDay(int days) { return companionShanghaiDate(Instant::fromDateTime(QDateTime::currentDateTimeUtc())).date().addDays(days); }

    // Shows the tab and waits until its page stands still.
    static void showTab(CompanionProviderWorkbenchPage *page, int index)
    {
        page->tabs()->controller()->animateToPage(index);
        testsupport::runUntil([&] {
            const std::optional<qreal> at = page->tabs()->controller()->page();
            // qFuzzyCompare does not work when one side is zero, and the first tab is page 0, so
            // both sides are raised by one: page 0 compares 1 with 1. Halfway through the
            // animation 0.5 gives 1.5 against 1, and the wait goes on.
            return page->state()->state().currentTab == index && at && qFuzzyCompare(*at + 1, qreal(index) + 1);
        });
    }

    // Picks a date through the real dialog. The tab is only asked to open it; the wait then runs
    // until the dialog is found under the window and visible.
    void pickDate(CompanionProviderOrderTab *tab, const QDate &date)
    {
        tab->pickDate();
        NuvoDatePickerDialog *dialog = nullptr;
        waitFor([&] {
            dialog = window->findChild<NuvoDatePickerDialog *>(QStringLiteral("nuvo-date-picker"));
            return dialog && dialog->isVisible();
        });
        // The day is set on the calendar directly, which needs no paging through months. The date
        // is handed on by the confirm button tapped below.
        dialog->calendar()->setSelectedDate(date);
        QPushButton *confirm = nullptr;
        // The button is recognised by its caption. If none matches, confirm stays null and tap
        // reports the failure.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("确定"))
                confirm = button;
        }
        tap(confirm);
    }
};

TEST_F(CompanionProviderWorkbenchJourneyTest, AnApplicantSendsTheFormOnceEveryFieldIsFilled)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    CompanionProviderWorkbenchPage *page = openWorkbench();
    ASSERT_TRUE(page);
    EXPECT_EQ(visibleLabel(page, QStringLiteral("companion-provider-status-label"))->text(), QStringLiteral("尚未申请"));
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("companion-provider-form")));
    screenshot(QStringLiteral("companion-provider-applicant"));

    type(page, QStringLiteral("real_name"), QStringLiteral("林小雨"));
    type(page, QStringLiteral("identity_reference"), QStringLiteral("REF-2026-001"));
    // Spaces only: the field is not empty as a string, yet the form must treat it as missing. The
    // other three fields are filled, so exactly one error is expected.
    type(page, QStringLiteral("introduction"), QStringLiteral("   "));
    type(page, QStringLiteral("languages"), QStringLiteral("普通话,英语"));
    tap(page->findChild<QPushButton *>(QStringLiteral("provider-form-submit")));
    waitFor([&] { return visibleLabel(page, QStringLiteral("provider-form-error:introduction")) != nullptr; });
    EXPECT_EQ(visibleLabel(page, QStringLiteral("provider-form-error:introduction"))->text(), QStringLiteral("请填写服务介绍"));
    for (const char *key : { "real_name", "identity_reference", "languages" })
        EXPECT_FALSE(visibleLabel(page, QStringLiteral("provider-form-error:") + QLatin1String(key))) << key;
    // The platform still knows no application, which shows that the refused form was stopped
    // before it was sent.
    EXPECT_EQ(profileOf(kFirstPhone)["status"], "none");
    JourneyShot narrow;
    narrow.sizes = { QSize(440, 844) };
    screenshot(QStringLiteral("companion-provider-applicant-missing"), narrow);

    // Only the introduction is typed again. The other fields must have kept their text through the
    // refused attempt, which the languages read back from the platform confirm at the end.
    type(page, QStringLiteral("introduction"), QStringLiteral("熟悉上海的展览与美食，可带亲子家庭。"));
    tap(page->findChild<QPushButton *>(QStringLiteral("provider-form-submit")));
    waitFor([&] {
        QLabel *status = visibleLabel(page, QStringLiteral("companion-provider-status-label"));
        return status && status->text() == QStringLiteral("待审核");
    });
    // The old view goes once the event loop is back: look at what is shown.
    for (QWidget *form : page->findChildren<QWidget *>(QStringLiteral("companion-provider-form")))
        EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(showsText(page, QStringLiteral("申请审核中，通过后可设置排期并开启接单。")));
    const Json sent = profileOf(kFirstPhone);
    EXPECT_EQ(sent["status"], "pending");
    EXPECT_EQ(sent["languages"], "普通话,英语");
}

TEST_F(CompanionProviderWorkbenchJourneyTest, ARejectedApplicantReadsTheReasonAsWritten)
{
    start();
    signInToHome(QStringLiteral("13800000005"), kSamplePassword);
    CompanionProviderWorkbenchPage *page = openWorkbench();
    ASSERT_TRUE(page);
    EXPECT_EQ(visibleLabel(page, QStringLiteral("companion-provider-status-label"))->text(), QStringLiteral("未通过"));
    bool found = false;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == QStringLiteral("<b>资料不完整</b>，请补充服务介绍")) {
            found = true;
            // text() returns the raw string however the label draws it, so finding the tags in it
            // proves little. Only the plain text format ensures they are painted as characters and
            // not as bold type.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
    // A rejected applicant may send again: the form is there, empty.
    auto *name = page->findChild<QLineEdit *>(QStringLiteral("provider-form:real_name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().isEmpty());
    screenshot(QStringLiteral("companion-provider-rejected"));
}

TEST_F(CompanionProviderWorkbenchJourneyTest, StaffSeesCountsBothTabsFiltersADateTogglesAndOpensIncome)
{
    start();
    signInToHome(QStringLiteral("13800000006"), kSamplePassword);
    CompanionProviderWorkbenchPage *page = openWorkbench();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("companion-provider-working")));
    waitFor([&] { return page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:upcoming")) != nullptr; });
    // The platform's own counts of 旅行者苏苏's bookings (the base world's and those of the booking screens' samples;
    // the platform's tests hold the base world's own figures).
    const char *counts[] = { "pending_confirmation", "upcoming", "in_service" };
    // The expected counts are asked of the platform at run time, so changed sample bookings do not
    // break this check.
    const Json dashboard = platformRequest("GET", QStringLiteral("/api/v1/companion/provider/dashboard"), nullptr,
        signedInToken(QStringLiteral("13800000006")));
    const Json serverCounts = dashboard.value("data", Json::object()).value("counts", Json::object());
    for (const char *key : counts) {
        auto *cell = page->findChild<CompanionProviderCountCell *>(QStringLiteral("provider-count:") + QLatin1String(key));
        ASSERT_TRUE(cell) << key;
        // A count missing from the answer becomes -1, so it cannot pass for a real zero.
        EXPECT_EQ(cell->number(), QString::number(serverCounts.value(key, -1))) << key;
    }
    // The starting state for the switch at the end of this test, where one tap must lead to the
    // paused caption.
    EXPECT_EQ(visibleLabel(page, QStringLiteral("provider-accepting-caption"))->text(), QStringLiteral("接单中"));

    CompanionProviderOrderTab *open = page->orderTab(0);
    ASSERT_TRUE(open);
    waitFor([&] { return open->list() && open->list()->store().count() == 5; });
    screenshot(QStringLiteral("companion-provider-staff"));

    // The first card's "查看需求" opens its request; once that page closes the lists and counts are read again.
    {
        NuvoListView *view = open->list()->listView();
        ASSERT_TRUE(view && view->model());
        const QModelIndex first = view->model()->index(0, 0);
        auto *model = qobject_cast<PagedListModel *>(view->model());
        ASSERT_TRUE(model && model->itemAt(0));
        // The card is painted, with no button widget to find. Its content is built again from the
        // first booking, and the card's own layout function then tells where the action lies.
        const auto content = CompanionProviderRequestCardContent::of(*pagedValue<CompanionBooking>(*model->itemAt(0)), true);
        const QRect action = CompanionProviderRequestCard::layoutFor(view->visualRect(first), content).action;
        const int before = open->list()->store().count();
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // list view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, action.center());
        waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/requests/cr-7001"); });
        EXPECT_EQ(before, 5);
        router()->back();
        // The very same page object has to come back, since the page and tab pointers taken
        // earlier are used to the end of the test.
        waitFor([&] { return router()->currentPage() == page; });
        // The count was 5 before the request was opened as well, so the wait also asks that the
        // first page is loaded.
        waitFor([&] { return open->list() && open->list()->store().firstPageLoaded() && open->list()->store().count() == 5; });
    }

    // The own orders: held and unpaid ones among them; the first page holds what the platform's first page holds.
    const Json ownFirst = platformRequest("GET", QStringLiteral("/api/v1/companion/bookings?scope=provider&limit=20"), nullptr,
        signedInToken(QStringLiteral("13800000006")));
    // Missing items count as 0, which the lower bound of 7 below turns into a failure instead of a
    // match with an empty list.
    const int ownCount = int(ownFirst.value("data", Json::object()).value("items", Json::array()).size());
    EXPECT_GE(ownCount, 7);
    showTab(page, 1);
    waitFor([&] {
        // The second tab is looked up inside the wait because it and its list may not exist until
        // the tab has been shown.
        CompanionProviderOrderTab *own = page->orderTab(1);
        return own && own->list() && own->list()->store().count() == ownCount;
    });
    screenshot(QStringLiteral("companion-provider-own-orders"));

    // The day after tomorrow in Beijing: one open request and one own order; both tabs follow the date.
    const QDate day = beijingDay(2);
    // The date is picked on the second tab only. The first tab must then show one request without
    // a pick of its own, as the date belongs to the page's state.
    pickDate(page->orderTab(1), day);
    waitFor([&] {
        CompanionProviderOrderTab *own = page->orderTab(1);
        return own->list() && own->list()->store().firstPageLoaded() && own->list()->store().count() == 1;
    });
    showTab(page, 0);
    waitFor([&] { return open->list() && open->list()->store().firstPageLoaded() && open->list()->store().count() == 1; });
    QPushButton *dateButton = nullptr;
    for (QPushButton *button : open->findChildren<QPushButton *>(QStringLiteral("provider-order-date"))) {
        if (button->isVisible())
            dateButton = button;
    }
    ASSERT_TRUE(dateButton);
    // Month and day carry no leading zeros: 3 May reads "5月3日".
    EXPECT_EQ(dateButton->text(), QStringLiteral("%1月%2日").arg(day.month()).arg(day.day()));
    // The card itself is drawn at its height (model rows count the status rows above the cards).
    NuvoListView *view = open->list()->listView();
    ASSERT_TRUE(view && view->model());
    EXPECT_GT(view->visualRect(view->model()->index(0, 0)).height(), 100);
    screenshot(QStringLiteral("companion-provider-filtered"));

    QPushButton *clear = nullptr;
    for (QPushButton *button : open->findChildren<QPushButton *>(QStringLiteral("provider-order-date-clear"))) {
        if (button->isVisible())
            clear = button;
    }
    tap(clear);
    // Waits for the cleared date as well as the five requests, so the filter is gone from the
    // page's state and not just from the list.
    waitFor([&] {
        return !page->state()->state().serviceDate && open->list() && open->list()->store().firstPageLoaded()
            && open->list()->store().count() == 5;
    });

    // Order taking paused: the switch follows the profile read again, and the platform has it.
    auto *accepting = page->findChild<MineCompactSwitch *>(QStringLiteral("provider-accepting-switch"));
    ASSERT_TRUE(accepting);
    tap(accepting);
    waitFor([&] {
        QLabel *caption = visibleLabel(page, QStringLiteral("provider-accepting-caption"));
        return caption && caption->text() == QStringLiteral("已暂停");
    });
    // The caption is only what the app shows; this reads the stored value with a separate request.
    EXPECT_EQ(profileOf(QStringLiteral("13800000006"))["accepting_orders"], false);
    EXPECT_FALSE(page->scaffold()->bannerShown());

    // The income tile at the end of the open requests.
    CompanionProviderOrderTab *shownTab = page->orderTab(0);
    waitFor([&] { return shownTab && shownTab->findChild<CompanionProviderTile *>(QStringLiteral("provider-tile-income")); });
    tap(shownTab->findChild<CompanionProviderTile *>(QStringLiteral("provider-tile-income")));
    // The page type alone would not tell which tab was asked for, so the location with its
    // "tab=income" query is checked too.
    waitFor([&] {
        return dynamic_cast<CompanionBenefitsPage *>(router()->currentPage())
            && router()->currentLocation() == QStringLiteral("/companion/benefits?tab=income");
    });
}

} // namespace
} // namespace e2e
