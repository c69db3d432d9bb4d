// The catalog and the bookings lists in the real app against the local platform: 林小雨 browses the catalog, opens a
// product's reservation (also as the product choice of a requote) and her bookings; 13800000008 sees new bookings
// closed; 音乐人阿杰 pages through his bookings by status group and opens one; 旅行者苏苏 reads her orders and the
// bookings she may claim.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_booking.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_booking_card_content.h"
#include "components/companion/companion_booking_card_delegate.h"
#include "components/companion/companion_bookings_list_row.h"
#include "components/companion/companion_scaffold.h"
#include "pages/companion/companion_bookings_list_page.h"
#include "pages/companion/companion_catalog_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_bookings_list_state.h"
#include "viewmodels/companion/companion_catalog_state.h"

#include <QAbstractButton>
#include <QToolButton>

namespace e2e {
namespace {

// Checks the catalog and bookings list pages by opening them through the router and comparing what
// they show with the rows in their stores. Each test signs in with its own account and relies on
// the sample bookings and sales status that the platform holds for it. Ordinary buttons are tapped
// as widgets, but a booking card is painted, so its button is reached by computing its rectangle
// and clicking the list's viewport. Pages and rows arrive with a delay, so tests wait for a
// section, a row count or a location before they check details.
const QString kCatalogBuyerPhone = QStringLiteral("13800000001");
const QString kSalesClosedPhone = QStringLiteral("13800000008");
const QString kListBuyerPhone = QStringLiteral("13800000012");
const QString kListStaffPhone = QStringLiteral("13800000006");

// Helpers with a fatal assertion return void, because GoogleTest's ASSERT macros can only be used
// in void functions. The helpers that return a page or a list can hand back null, so tests assert
// on an opened page before using it.
class CompanionCatalogJourneyTest : public CompanionJourneyTest {
protected:
    // Waits for the catalog section only. The sales status is a section of its own, so tests that
    // depend on it wait for it separately.
    CompanionCatalogPage *openCatalog(const QString &location)
    {
        auto *catalog = openPage<CompanionCatalogPage>(location);
        EXPECT_TRUE(catalog);
        if (catalog)
            waitFor([&] { return catalog->catalogSection()->shown() == CompanionAsyncView::Shown::content; });
        return catalog;
    }
    // Disabled buttons are included, since the test with sales closed has to find them and check
    // that they are disabled.
    static QList<QPushButton *> reserveButtons(QWidget *page)
    {
        QList<QPushButton *> found;
        for (QPushButton *candidate : page->findChildren<QPushButton *>()) {
            if (candidate->objectName().startsWith(QStringLiteral("catalog-book-")) && candidate->isVisible())
                found.append(candidate);
        }
        return found;
    }
    // Taps until the router is at the location (a push within 500 ms of the last one is dropped).
    void tapUntilAt(QWidget *widget, const QString &location)
    {
        ASSERT_TRUE(widget);
        // The condition itself does the tapping, once per poll. The location is compared before
        // each tap, so a page that has already opened does not get a second push.
        waitFor([&] {
            if (router()->currentLocation() == location)
                return true;
            tap(widget);
            return router()->currentLocation() == location;
        });
    }
    void backTo(QWidget *page)
    {
        ASSERT_TRUE(router()->pop());
        // The very same widget must come back, not a new page at the same location.
        waitFor([&] { return router()->currentPage() == page; });
    }

    // Keys come in store order with repeats kept, so tests can check both the order and the
    // absence of duplicates.
    static QStringList keys(NuvoPagedListBase *list)
    {
        QStringList shown;
        for (const PagedItem &row : list->store().items())
            shown.append(row.key);
        return shown;
    }
    NuvoPagedListBase *waitForRows(CompanionBookingsPage *page, const QString &group, int rows)
    {
        // The list of a group may not exist yet, so null just means waiting on. The count must
        // match exactly: with 23 expected, a list still at 20 keeps waiting.
        waitFor([&] { return page->list(group) && page->list(group)->store().count() == rows; });
        return page->list(group);
    }
    // A tap on the painted open button of a booking's card, until the router leaves the list.
    void openCard(CompanionBookingsPage *page, const QString &group, const QString &id)
    {
        NuvoPagedListBase *list = page->list(group);
        // A negative row means the booking is not among the loaded rows; the message then names
        // its id.
        const qsizetype row = list->store().indexOfKey(id);
        ASSERT_GE(row, 0) << id.toStdString();
        NuvoListView *view = list->listView();
        const QModelIndex index = view->model()->index(int(row), 0);
        // The card has to be scrolled into view and the layout settled before its rectangle is
        // read, or the click would land where the card no longer is.
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        const auto *booking = pagedItem<CompanionBooking>(list->store(), row);
        ASSERT_TRUE(booking);
        // The card delegate's own layout gives the button's place, from the same content the card
        // shows. visualRect is in viewport coordinates, which is why the click goes to the
        // viewport and not to the view.
        const QRect button
            = page->cards(group)->layoutFor(view->visualRect(index), CompanionBookingCardContent::of(*booking)).action;
        waitFor([&] {
            // Checked before clicking again, so that an opened booking ends the polling without
            // another click on the list.
            if (router()->currentPage() != page)
                return true;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
            return router()->currentPage() != page;
        });
    }
};

TEST_F(CompanionCatalogJourneyTest, ABuyerChoosesAProductAndFindsHerBookings)
{
    start();
    signInToHome(kCatalogBuyerPhone, kSamplePassword);

    CompanionCatalogPage *catalog = openCatalog(QStringLiteral("/companion"));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->scaffold()->appBar()->findChild<QToolButton *>(QStringLiteral("catalog-bookings"))->toolTip(),
        QStringLiteral("我的预约"));
    // The sales status loads apart from the products, so wait for it before checking that the
    // buttons are enabled.
    waitFor([&] { return catalog->state()->state().salesOpen(); });
    // With sales open there is nothing to announce and the status section stays hidden; the test
    // with sales closed expects it visible.
    EXPECT_FALSE(catalog->statusSection()->isVisible());
    EXPECT_TRUE(showsText(catalog, QStringLiteral("预约服务")));
    const QList<QPushButton *> buttons = reserveButtons(catalog);
    ASSERT_EQ(buttons.size(), 3);
    for (QPushButton *button : buttons) {
        EXPECT_EQ(button->text(), QStringLiteral("去预约"));
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_TRUE(catalog->findChild<QWidget *>(QStringLiteral("package-cp-101")));
    EXPECT_TRUE(showsText(catalog, QStringLiteral("发布后等待人员接单，确认人员后付款")));
    screenshot(QStringLiteral("companion-catalog"));

    // "去预约" leads to the product's reservation; the catalog stays underneath.
    tapUntilAt(catalog->findChild<QPushButton *>(QStringLiteral("catalog-book-cp-102")),
        QStringLiteral("/companion/products/cp-102/reserve"));
    backTo(catalog);

    // The product choice of a requote: its notice, its title, and the requote id passed on encoded.
    CompanionCatalogPage *requote = openCatalog(QStringLiteral("/companion?requote_booking_id=cb-5001%26legacy_rule%3Dtrue"));
    ASSERT_TRUE(requote);
    EXPECT_TRUE(showsText(requote, QStringLiteral("选择重新预约的服务")));
    EXPECT_TRUE(requote->findChild<QWidget *>(QStringLiteral("catalog-requote-notice"))->isVisible());
    waitFor([&] { return requote->state()->state().salesOpen(); });
    // %26 and %3D stand for "&" and "=", so the id is the single value "cb-5001&legacy_rule=true".
    // Passed on unencoded, it would split and legacy_rule would become a parameter of its own.
    tapUntilAt(requote->findChild<QPushButton *>(QStringLiteral("catalog-book-cp-101")),
        QStringLiteral("/companion/products/cp-101/reserve?requote_booking_id=cb-5001%26legacy_rule%3Dtrue"));
    backTo(requote);
    // This shot is taken at the narrow size only.
    screenshot(QStringLiteral("companion-catalog-requote"), { .sizes = { QSize(440, 844) } });

    // "我的预约": her own bookings.
    tapUntilAt(requote->bookingsButton(), QStringLiteral("/companion/bookings"));
    auto *bookings = dynamic_cast<CompanionBookingsPage *>(router()->currentPage());
    ASSERT_TRUE(bookings);
    EXPECT_EQ(bookings->state()->title(), QStringLiteral("我的预约"));
    // The list is created with its tab, so it is tested for null before its rows are counted.
    waitFor([&] { return bookings->list(QStringLiteral("all")) && bookings->list(QStringLiteral("all"))->store().count() > 0; });
}

TEST_F(CompanionCatalogJourneyTest, WithSalesClosedNoProductCanBeReserved)
{
    start();
    signInToHome(kSalesClosedPhone, kSamplePassword);

    CompanionCatalogPage *catalog = openCatalog(QStringLiteral("/companion"));
    ASSERT_TRUE(catalog);
    // The products can be on screen before the sales status is, so wait for the status section's
    // own content.
    waitFor([&] { return catalog->statusSection()->shown() == CompanionAsyncView::Shown::content; });
    EXPECT_TRUE(catalog->statusSection()->isVisible());
    EXPECT_TRUE(showsText(catalog, CompanionCatalogState::kSalesClosed));
    const QList<QPushButton *> buttons = reserveButtons(catalog);
    ASSERT_EQ(buttons.size(), 3);
    for (QPushButton *button : buttons) {
        EXPECT_EQ(button->text(), QStringLiteral("去预约"));
        EXPECT_FALSE(button->isEnabled());
        // Qt delivers no mouse clicks to a disabled widget, so these taps must lead nowhere; the
        // page check after the loop confirms it.
        tap(button);
    }
    // Lets a pending navigation happen first; otherwise the check could pass just before the page
    // changed.
    testsupport::runUntilSettled();
    EXPECT_EQ(router()->currentPage(), catalog);
    screenshot(QStringLiteral("companion-catalog-sales-closed"));

    // "我的预约" still works.
    tapUntilAt(catalog->bookingsButton(), QStringLiteral("/companion/bookings"));
    EXPECT_TRUE(dynamic_cast<CompanionBookingsPage *>(router()->currentPage()));
}

TEST_F(CompanionCatalogJourneyTest, ABuyerPagesThroughHisBookingsByStatusGroup)
{
    start();
    signInToHome(kListBuyerPhone, kSamplePassword);

    auto *page = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->tabs());
    EXPECT_EQ(page->tabs()->selectedIndex(), 0);
    EXPECT_EQ(page->scaffold()->appBar()->findChild<QToolButton *>(QStringLiteral("companion-bookings-refresh"))->toolTip(),
        QStringLiteral("刷新预约"));
    // The first page holds 20 bookings; more() below brings the remaining 3, which makes 23.
    NuvoPagedListBase *all = waitForRows(page, QStringLiteral("all"), 20);
    // The title holding markup is the booking's text, drawn as it is.
    const auto *marked = pagedItem<CompanionBooking>(all->store(), all->store().indexOfKey(QStringLiteral("cb-6802")));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->productTitle, QStringLiteral("<b>夜场</b>烟花观赏 · 陪同"));
    screenshot(QStringLiteral("companion-bookings-list"));

    // The second page follows; no booking shows twice.
    all->more();
    waitForRows(page, QStringLiteral("all"), 23);
    QStringList listed = keys(all);
    // The last key is read first because removeDuplicates changes the list. It returns the number
    // of entries removed, so 0 means that no key was repeated.
    EXPECT_EQ(listed.last(), QStringLiteral("cb-6822"));
    EXPECT_EQ(listed.removeDuplicates(), 0);

    // The "服务中" tab lists its own bookings.
    QAbstractButton *serving = page->tabs()->tabBar()->strip()->tab(4);
    ASSERT_TRUE(serving);
    // The tab was taken by position, so its text confirms that position 4 is the intended group.
    EXPECT_EQ(serving->text(), QStringLiteral("服务中"));
    tap(serving);
    waitFor([&] { return page->state()->state().selected == QStringLiteral("serving"); });
    NuvoPagedListBase *servingList = waitForRows(page, QStringLiteral("serving"), 2);
    // The order counts as well as the keys. The extra parentheses are needed because the
    // preprocessor would otherwise take the comma inside the braces as separating macro arguments.
    EXPECT_EQ(keys(servingList), (QStringList { QStringLiteral("cb-6812"), QStringLiteral("cb-6813") }));
    screenshot(QStringLiteral("companion-bookings-serving"), { .sizes = { QSize(440, 844) } });

    // A card opens its booking.
    openCard(page, QStringLiteral("serving"), QStringLiteral("cb-6812"));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/companion/bookings/cb-6812"));
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == page; });

    // A link to one group opens on its tab; a group not in the table opens on "全部".
    auto *afterSales = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?status_group=after_sales"));
    ASSERT_TRUE(afterSales);
    // The link's status_group chooses the tab: "after_sales" is at position 6, and the list is
    // then read under the same group name.
    EXPECT_EQ(afterSales->tabs()->selectedIndex(), 6);
    EXPECT_EQ(keys(waitForRows(afterSales, QStringLiteral("after_sales"), 1)), QStringList { QStringLiteral("cb-6820") });
    auto *unknown = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?status_group=later"));
    ASSERT_TRUE(unknown);
    // An unknown group is no error: "later" falls back to position 0, and the full first page of
    // 20 loads there.
    EXPECT_EQ(unknown->tabs()->selectedIndex(), 0);
    waitForRows(unknown, QStringLiteral("all"), 20);
}

TEST_F(CompanionCatalogJourneyTest, AStaffMemberReadsHerOrdersAndTheClaimableList)
{
    start();
    signInToHome(kListStaffPhone, kSamplePassword);

    auto *orders = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?scope=provider"));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->state()->title(), QStringLiteral("我的服务订单"));
    EXPECT_TRUE(showsText(orders, QStringLiteral("我的服务订单")));
    NuvoPagedListBase *own = nullptr;
    waitFor([&] {
        own = orders->list(QStringLiteral("all"));
        // Rows must be present and no refresh running, so the loop below checks a settled list and
        // cannot pass on an empty one.
        return own && own->store().count() > 0 && !own->store().isRefreshing();
    });
    for (const PagedItem &row : own->store().items())
        EXPECT_EQ(pagedValue<CompanionBooking>(row.value)->viewerRole, QStringLiteral("provider"));
    // Her own orders do not use the claimable row widgets; those are expected in the list of open
    // requests further down.
    EXPECT_TRUE(orders->findChildren<CompanionClaimableRow *>().isEmpty());
    screenshot(QStringLiteral("companion-bookings-provider"), { .sizes = { QSize(440, 844) } });

    // The claimable list: one list whatever group is asked.
    auto *claimable = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?scope=available&status_group=payment"));
    ASSERT_TRUE(claimable);
    // There is no tab bar here, so tabs() is null, and the rows are found under "all" although the
    // link asks for "payment".
    EXPECT_FALSE(claimable->tabs());
    EXPECT_TRUE(showsText(claimable, QStringLiteral("可接预约")));
    NuvoPagedListBase *open = nullptr;
    waitFor([&] {
        open = claimable->list(QStringLiteral("all"));
        // At least 5 rows are asked for, not an exact number. The row widgets are awaited too,
        // because a filled store does not prove that they exist, and the loop over them would pass
        // without checking anything.
        return open && open->store().count() >= 5 && !claimable->findChildren<CompanionClaimableRow *>().isEmpty();
    });
    for (const PagedItem &row : open->store().items())
        EXPECT_TRUE(pagedValue<CompanionBooking>(row.value)->can(QStringLiteral("claim")));
    // Each row carries the booking's actions (claim) and no other button: no open button, no messages shortcut.
    for (CompanionClaimableRow *row : claimable->findChildren<CompanionClaimableRow *>()) {
        EXPECT_TRUE(row->findChild<QPushButton *>(QStringLiteral("companion-action-claim")));
        for (QPushButton *button : row->findChildren<QPushButton *>())
            EXPECT_TRUE(button->objectName().startsWith(QStringLiteral("companion-action-"))) << button->objectName().toStdString();
    }
    screenshot(QStringLiteral("companion-bookings-claimable"));
}

} // namespace
} // namespace e2e
