/*
 * Drives the purchase history page through its first read, empty notice, refresh and next-page
 * failure, one filter tab at a time. A test scripts the order endpoint, opens the page on its
 * first tab, then uses the page's own buttons, tab controller or list signal. Results are checked
 * from two sides, the texts and cards on screen and the requests the fake server recorded, so a
 * correct screen reached through a needless read still fails. Answers arrive through the event
 * loop, so the tests poll for a state before they look at it.
 */
#include "pages/membership/membership_order_pages.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "support/reached.h"
#include "support/run_task.h"
#include "viewmodels/membership/orders_history_controller.h"

#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::reached;
using testsupport::RecordedRequest;

const QString kPagesOrdersPath = QStringLiteral("/api/v1/me/payment-orders");

// Gives a complete delivered order; orders differ only in their id, so number 3 becomes po-3. The
// amount of 16800 minor units is 168.00 CNY.
Json pagesOrder(int number)
{
    return Json { { "order_id", QStringLiteral("po-%1").arg(number).toStdString() }, { "product_id", "membership_year" },
        { "channel", "wechat_app" }, { "kind", "paid_purchase" }, { "verification", "verified" }, { "delivery", "delivered" },
        { "refund", "none" }, { "created_at", "2026-05-01T00:00:00Z" }, { "server_time", "2026-05-01T00:00:00Z" },
        { "source_state", "expired" }, { "stage", "delivered" }, { "can_continue", false },
        { "amount", Json { { "minor_units", 16800 }, { "currency", "CNY" } } } };
}

// Both paging fields come from next, so they cannot contradict each other: with "c1" there is more
// to read, without it the cursor is null. From 0 with count 20 the ids run from po-0 to po-19;
// count 0 gives an empty page.
Json pagesOrders(int from, int count, std::optional<std::string> next = std::nullopt)
{
    Json items = Json::array();
    for (int i = from; i < from + count; ++i)
        items.push_back(pagesOrder(i));
    return Json { { "items", items }, { "has_more", next.has_value() }, { "next_cursor", next ? Json(*next) : Json(nullptr) } };
}

// Every visible text of the widget's labels.
QStringList pagesTexts(const QWidget *root)
{
    QStringList texts;
    // A tab that has not been built yet reads as showing nothing, so the helper can be polled
    // early.
    if (!root)
        return texts;
    for (const NuvoLabel *label : root->findChildren<NuvoLabel *>()) {
        // Visibility is judged relative to root, so a label counts even when root itself is not on
        // screen at the moment, while one hidden inside root does not.
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// Compares the whole text and skips hidden buttons. Null means no such button is showing, which
// the tests use both as a polling condition and as a result.
QPushButton *pagesButton(const QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

class MembershipOrderPagesTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<MembershipPurchaseHistoryPage> page;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { networkClientProvider.overrideWithValue(net.client()) });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
    }
    void TearDown() override
    {
        // The page goes first because it was built on the container, and open requests are ended
        // while the fake network still exists. The container follows when the members are
        // destroyed.
        page.reset();
        net.endRequests();
    }

    // Answers each filter's pages: the handler gets the filter and the cursor ("" for the first page).
    void serve(std::function<FakeResponse(const QString &filter, const QString &cursor)> answer)
    {
        // The handler is copied into the callback, because the server calls it long after serve
        // has returned.
        net.server.on(QStringLiteral("GET"), kPagesOrdersPath, [answer](const RecordedRequest &request) {
            return answer(request.queryValue(QStringLiteral("filter")).value_or(QString()),
                request.queryValue(QStringLiteral("cursor")).value_or(QString()));
        });
    }
    [[nodiscard]] int reads(const QString &filter) const
    {
        int count = 0;
        // The cursor is ignored, so first pages, refreshes and next pages of a filter add up. A
        // request without a filter matches none.
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == kPagesOrdersPath && request.queryValue(QStringLiteral("filter")) == filter;
        return count;
    }
    MembershipHistoryTab *open()
    {
        page = std::make_unique<MembershipPurchaseHistoryPage>(*container, nullptr);
        page->resize(440, 844);
        page->show();
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The tab
        // exists at this point but its first read may still be running, so callers wait with
        // settled.
        EXPECT_TRUE(reached([&] { return page->tab(OrderHistoryFilter::all) != nullptr; }));
        return page->tab(OrderHistoryFilter::all);
    }
    static bool settled(const MembershipHistoryTab *tab)
    {
        // Needs both flags: loaded says that an answer has come, and not loading says that no read
        // is under way. A null tab counts as not settled.
        return tab && tab->controller()->state().loaded && !tab->controller()->state().loading;
    }
};

TEST_F(MembershipOrderPagesTest, AFirstVisitShowsTheProgressCardThenTheTabsOwnEmptyNotice)
{
    // The 150 ms delay keeps the first read open long enough for the progress card to be seen.
    serve([](const QString &, const QString &) { return FakeResponse::envelope(pagesOrders(0, 0)).withDelay(150); });
    MembershipHistoryTab *all = open();
    ASSERT_TRUE(reached([&] { return pagesTexts(all).contains(QStringLiteral("正在读取购买记录…")); }));
    ASSERT_TRUE(reached([&] { return settled(all); }));
    // The controller's state can be ahead of the widgets, so the pending events run before the
    // texts are read.
    testsupport::runUntilSettled();
    EXPECT_TRUE(pagesTexts(all).contains(QStringLiteral("暂无购买记录")));
    EXPECT_TRUE(pagesTexts(all).contains(QStringLiteral("这里只展示当前账号的会员购买记录。")));
    // An empty list has its own notice; the end-of-list line belongs to a list that has records.
    EXPECT_FALSE(pagesTexts(all).contains(QStringLiteral("没有更多了")));
    EXPECT_FALSE(pagesTexts(all).contains(QStringLiteral("正在读取购买记录…")));
    // A tab that has not been selected must not have cost a request.
    EXPECT_EQ(reads(QStringLiteral("trial")), 0);

    // Index 3 selects the trial tab, and selecting it is what starts its read.
    page->tabs()->controller()->jumpToPage(3);
    ASSERT_TRUE(reached([&] { return settled(page->tab(OrderHistoryFilter::trial)); }));
    testsupport::runUntilSettled();
    EXPECT_TRUE(pagesTexts(page->tab(OrderHistoryFilter::trial)).contains(QStringLiteral("当前没有“免费试用”记录，可切换“全部”查看。")));
    EXPECT_EQ(reads(QStringLiteral("all")), 1);
}

TEST_F(MembershipOrderPagesTest, ARefreshKeepsTheCardsUnderTheThinBarAndReadsOnlyTheSelectedTab)
{
    serve([](const QString &, const QString &) { return FakeResponse::envelope(pagesOrders(0, 2)).withDelay(100); });
    MembershipHistoryTab *all = open();
    // Waits for the button too, since a click on a disabled button does nothing.
    ASSERT_TRUE(reached([&] { return settled(all) && page->refreshButton()->isEnabled(); }));
    EXPECT_EQ(all->shownCards().size(), 2);
    EXPECT_TRUE(pagesTexts(all).contains(QStringLiteral("没有更多了")));
    EXPECT_FALSE(all->progress()->isVisible());

    // The checks up to the next wait run straight after the click, while the answer is still 100
    // ms away. The page must therefore lock the button and show the bar within the click itself,
    // and keep both cards.
    page->refreshButton()->click();
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    EXPECT_TRUE(all->progress()->isVisible());
    EXPECT_EQ(all->progress()->accessibleName(), QStringLiteral("正在更新购买记录"));
    EXPECT_EQ(all->shownCards().size(), 2);
    EXPECT_FALSE(pagesTexts(all).contains(QStringLiteral("正在读取购买记录…")));
    ASSERT_TRUE(reached([&] { return page->refreshButton()->isEnabled(); }));
    EXPECT_FALSE(all->progress()->isVisible());
    EXPECT_EQ(reads(QStringLiteral("all")), 2);
    // One first read and one refresh make 2. The total is also 2, so no other tab and no other
    // endpoint was asked.
    EXPECT_EQ(net.server.requests().size(), 2);
}

TEST_F(MembershipOrderPagesTest, ANextPageFailureShowsAtTheEndAndScrollingDoesNotRetryIt)
{
    // The first page brings 20 orders and the cursor c1; a request that carries a cursor fails
    // with 503.
    serve([](const QString &, const QString &cursor) {
        if (cursor.isEmpty())
            return FakeResponse::envelope(pagesOrders(0, 20, "c1"));
        return FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务繁忙，请稍后重试" }, { "data", nullptr } });
    });
    MembershipHistoryTab *all = open();
    ASSERT_TRUE(reached([&] { return settled(all); }));
    QPushButton *more = nullptr;
    // The assignment inside the condition keeps the button found by the successful poll, ready for
    // the click.
    ASSERT_TRUE(reached([&] { return (more = pagesButton(all, QStringLiteral("加载更多记录"))) != nullptr; }));
    more->click();
    ASSERT_TRUE(reached([&] { return pagesButton(all, QStringLiteral("重试加载更多")) != nullptr; }));
    EXPECT_TRUE(pagesTexts(all).contains(QStringLiteral("更多记录暂时无法加载")));
    // The message is optional, so it is asserted before it is dereferenced. The page must show
    // exactly the text held by the controller.
    ASSERT_TRUE(all->controller()->state().message());
    EXPECT_TRUE(pagesTexts(all).contains(*all->controller()->state().message()));
    EXPECT_TRUE(pagesTexts(all).contains(QStringLiteral("已保留上次读取的记录。")));
    // A failed next page leaves the 20 cards in place; the 2 reads are the first page and the
    // failed one.
    EXPECT_EQ(all->shownCards().size(), 20);
    EXPECT_EQ(reads(QStringLiteral("all")), 2);

    // The end of the list reached again while the failure shows: nothing is read.
    Q_EMIT all->list()->nearEnd();
    // Gives an unwanted read the chance to go out before the count is checked again.
    testsupport::runUntilSettled();
    EXPECT_EQ(reads(QStringLiteral("all")), 2);

    pagesButton(all, QStringLiteral("重试加载更多"))->click();
    ASSERT_TRUE(reached([&] { return reads(QStringLiteral("all")) == 3; }));
    // The retry continues from the same cursor instead of starting over at the first page.
    EXPECT_EQ(net.server.requests().back().queryValue(QStringLiteral("cursor")), QStringLiteral("c1"));
}

} // namespace
