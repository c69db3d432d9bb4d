// The purchase history in the real app against the local platform: 13800000001 (林小雨) opens
// "/membership/orders", reads the first page of every order, pages on to the end by scrolling, opens the order
// whose texts hold markup (its id goes into the route as text, and the list re-reads it when its page closes),
// and switches through the tabs, each with its own list.
#include "e2e/platform/flow_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/membership/order_history_card.h"
#include "constants/routes/app_routes.h"
#include "pages/membership/membership_order_pages.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace e2e {
namespace {

const QString kOrdersPhone = QStringLiteral("13800000001");
const QString kMarkupOrderId = QStringLiteral("<b>mo-20261217-markup");

class MembershipOrdersJourneyTest : public FlowJourneyTest {
protected:
    MembershipPurchaseHistoryPage *openHistory()
    {
        router()->go(QStringLiteral("/membership/orders"));
        waitFor([&] { return currentPage<MembershipPurchaseHistoryPage>() != nullptr; });
        return currentPage<MembershipPurchaseHistoryPage>();
    }

    // The tab of a filter once it shows its first page.
    MembershipHistoryTab *settledTab(MembershipPurchaseHistoryPage *page, OrderHistoryFilter filter)
    {
        waitFor([&] {
            MembershipHistoryTab *tab = page->tab(filter);
            return tab && tab->controller()->state().loaded && !tab->controller()->state().loading;
        });
        return page->tab(filter);
    }

    static QStringList cardIds(const MembershipHistoryTab *tab)
    {
        QStringList ids;
        for (const MembershipOrderHistoryCard &card : tab->shownCards())
            ids.append(card.orderId);
        return ids;
    }

    static std::optional<MembershipOrderHistoryCard> cardOf(const MembershipHistoryTab *tab, const QString &orderId)
    {
        for (const MembershipOrderHistoryCard &card : tab->shownCards()) {
            if (card.orderId == orderId)
                return card;
        }
        return std::nullopt;
    }

    void selectTab(MembershipPurchaseHistoryPage *page, int index)
    {
        QAbstractButton *label = page->tabs()->tabBar()->strip()->tab(index);
        ASSERT_TRUE(label);
        click(label);
        waitFor([&] { return page->tabs()->selectedIndex() == index; });
        // The pages slide over: the tab shows once they came to rest.
        waitFor([&] {
            const std::optional<qreal> at = page->tabs()->controller()->page();
            return at && qFuzzyCompare(*at + 1, qreal(index) + 1);
        });
    }

    // A tap on the painted card of an order.
    void tapCard(MembershipHistoryTab *tab, const QString &orderId)
    {
        NuvoListView *view = tab->list();
        const int row = int(cardIds(tab).indexOf(orderId));
        ASSERT_GE(row, 0) << orderId.toStdString();
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }
};

TEST_F(MembershipOrdersJourneyTest, TheHistoryPagesOnShowsMarkupAsTextAndKeepsEachTabToItsOrders)
{
    start();
    signInToHome(kOrdersPhone, kSamplePassword);
    MembershipPurchaseHistoryPage *page = openHistory();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->refreshButton()->toolTip(), QStringLiteral("刷新购买记录"));

    // The first page: twenty orders, newest first, more to come.
    MembershipHistoryTab *all = settledTab(page, OrderHistoryFilter::all);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->shownCards().size(), 20);
    EXPECT_TRUE(all->controller()->state().hasMore);
    const MembershipOrderHistoryCard first = all->shownCards().front();
    EXPECT_EQ(first.title, QStringLiteral("月会员"));
    EXPECT_EQ(first.status, QStringLiteral("待付款"));
    EXPECT_EQ(first.amount, QStringLiteral("金额信息待同步"));
    EXPECT_EQ(first.channel, QStringLiteral("Apple"));
    const std::optional<MembershipOrderHistoryCard> partial = cardOf(all, QStringLiteral("mo-20261210-0007"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->amount, QStringLiteral("CNY 48.00"));
    EXPECT_EQ(partial->status, QStringLiteral("部分退款已确认"));
    EXPECT_EQ(partial->channel, QStringLiteral("支付宝"));
    // The order whose texts hold markup: listed under its own id, titled by our own words.
    const std::optional<MembershipOrderHistoryCard> markup = cardOf(all, kMarkupOrderId);
    ASSERT_TRUE(markup);
    EXPECT_EQ(markup->title, QStringLiteral("会员购买"));
    EXPECT_EQ(markup->amount, QStringLiteral("CNY 9.90"));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("membership-history-more")));
    screenshot(QStringLiteral("membership-orders-list"));

    // Scrolling to the end reads the next page once, and the list ends there.
    QScrollBar *bar = all->list()->verticalScrollBar();
    waitFor([&] {
        if (all->controller()->state().orders.size() == 27)
            return true;
        bar->setValue(bar->minimum());
        testsupport::runUntilSettled();
        bar->setValue(bar->maximum());
        return all->controller()->state().orders.size() == 27;
    });
    waitFor([&] { return !all->controller()->state().loadingMore; });
    EXPECT_FALSE(all->controller()->state().hasMore);
    EXPECT_EQ(cardIds(all).removeDuplicates(), 0);
    waitFor([&] {
        auto *end = page->findChild<QLabel *>(QStringLiteral("membership-history-end"));
        return end && end->text() == QStringLiteral("没有更多了");
    });

    // The markup order opens by its id, as text in the route; closing it re-reads that order alone.
    tapCard(all, kMarkupOrderId);
    waitFor([&] { return router()->currentLocation() == AppRoutes::membershipOrderPath(kMarkupOrderId); });
    EXPECT_TRUE(router()->currentLocation().startsWith(QStringLiteral("/membership/orders/%3Cb%3E")));
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == page; });
    testsupport::runUntilSettled();
    EXPECT_FALSE(all->controller()->state().message());
    EXPECT_EQ(all->controller()->state().orders.size(), 27);

    // Each tab reads its own orders.
    const struct {
        OrderHistoryFilter filter;
        int index;
        int count;
    } tabs[] = {
        { OrderHistoryFilter::pending, 1, 6 },
        { OrderHistoryFilter::paid, 2, 20 },
        { OrderHistoryFilter::trial, 3, 2 },
        { OrderHistoryFilter::refunded, 4, 3 },
    };
    for (const auto &row : tabs) {
        SCOPED_TRACE(row.index);
        selectTab(page, row.index);
        MembershipHistoryTab *tab = settledTab(page, row.filter);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->shownCards().size(), row.count);
        for (const MembershipPurchaseOrder &order : tab->controller()->state().orders)
            EXPECT_TRUE(OrdersHistoryController::matchesFilter(row.filter, order)) << order.orderId.toStdString();
    }
    const std::optional<MembershipOrderHistoryCard> trial = cardOf(page->tab(OrderHistoryFilter::trial), QStringLiteral("mo-20261215-0004"));
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->amountCaption, QStringLiteral("免费试用"));
    EXPECT_EQ(trial->status, QStringLiteral("试用权益已入账"));
    screenshot(QStringLiteral("membership-orders-refunds"));

    // The refresh action reads the selected tab again, and is off while it reads.
    click(page->refreshButton());
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    waitFor([&] { return page->refreshButton()->isEnabled(); });
    EXPECT_EQ(page->tab(OrderHistoryFilter::refunded)->shownCards().size(), 3);

    // Opened by its location, with nothing under it: back leads to the membership center.
    goBack();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/membership"); });
}

} // namespace
} // namespace e2e
