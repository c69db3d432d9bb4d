/*
 * Drives the whole discover page as a user would, through clicks, keys, refresh requests and tab
 * changes, and checks both the view model's state and the widgets on screen. Tab 0 is the square
 * feed, tab 1 the following feed and tab 2 the communities. Each test registers the server's
 * answers, opens the page and then polls with runUntil, since answers and widget updates arrive
 * through the event loop. State and widgets are often awaited separately, because the widgets may
 * follow the state a little later. Delayed answers hold a request open long enough for its loading
 * state to be observed.
 */
#include "pages/discover/discover_page.h"

#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_summary_card.h"
#include "components/discover/discover_following_header.h"
#include "components/discover/discover_post_list_model.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_delegate.h"
#include "pages/discover/discover_tab_body.h"
#include "platform/images/scripted_image_loader.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "viewmodels/discover/discover_providers.h"
#include "viewmodels/discover/discover_view_model.h"

#include "pages/discover/discover_page_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace discoverpagetest;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

const QString kDiscoverGet = QStringLiteral("GET");
const QString kDiscoveryPath = QStringLiteral("/api/v1/feeds/discovery");
const QString kFollowingPath = QStringLiteral("/api/v1/feeds/following");
// The community tab loads from this path and from the next one, so one half can fail while the
// other succeeds.
const QString kJoinedPath = QStringLiteral("/api/v1/me/communities");
const QString kRecommendedPath = QStringLiteral("/api/v1/communities");

// Finds a button by its exact text among the visible ones. The null result serves the tests as
// "not shown", so hidden leftovers must not count.
QAbstractButton *discoverButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// Looks at visible labels only and compares the whole text, so a label that merely contains the
// words does not match.
bool discoverShowsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == text)
            return true;
    }
    return false;
}

// Adds the page and a scripted image loader to the signed-in container. The page is built by
// open() and not in SetUp, so that a test can register its server answers before the first load.
class DiscoverPageTest : public DiscoverPageFixture {
protected:
    void TearDown() override
    {
        // The page goes while the container and the image loader it uses still exist, and the
        // events it leaves behind are then run to their end.
        page.reset();
        testsupport::runUntilSettled();
    }

    // Returns a borrowed pointer, as the fixture keeps the page. The image loader is attached
    // before the page is shown, so that no card can ask for a picture without it.
    DiscoverPage *open(QSize size = QSize(420, 860))
    {
        page = std::make_unique<DiscoverPage>(container, nullptr);
        ImageLoaderScope::attach(page.get(), &images);
        page->resize(size);
        page->show();
        return page.get();
    }
    // Asks the container for the notifier on each call. After an invalidation a kept notifier
    // would be the old one, and a poll on it would never see the new load.
    [[nodiscard]] DiscoverTabState tab(int index)
    {
        return container.read(discoverViewModelProvider.notifier())->state().tab(index);
    }
    void click(QAbstractButton *button)
    {
        // A failed assertion leaves this helper only, and the calling test carries on. Testing for
        // enabled first matters because a disabled button would swallow the click without a trace.
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    ScriptedImageLoader images;
    std::unique_ptr<DiscoverPage> page;
};

TEST_F(DiscoverPageTest, AFailedFirstLoadShowsTheErrorViewAndReloadShowsThePosts)
{
    // Must be registered before open(), which starts the first load.
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::json(500, Json { { "code", 50000 } }));
    open();
    // Checked before any waiting, while the first load is still under way and the skeleton stands
    // in for the posts.
    DiscoverTabBody *square = page->body(0);
    EXPECT_TRUE(square->findChild<QWidget *>(QStringLiteral("discover-post-skeleton")));
    auto *inset = page->findChild<QWidget *>(QStringLiteral("top-safe-area-background"));
    ASSERT_TRUE(inset) << "the page stands in the top inset's background";
    EXPECT_FALSE(inset->isVisible()) << "which a desktop window without an inset does not show";
    // The failure reaches the state first, and the reload button is awaited on its own, because
    // the error view may be built later.
    runUntil([&] { return tab(0).message.has_value(); });
    runUntil([&] { return discoverButton(square, QStringLiteral("重新加载")) != nullptr; });
    EXPECT_TRUE(discoverShowsText(square, QStringLiteral("发现页暂时加载失败")));
    saveDiscoverShot(page.get(), QStringLiteral("discover-error"));

    // Overrides the default content with an empty one, so that the card has to fall back to the
    // preview. The creator id marks the post as a creator's, and the community supplies the
    // footer.
    const Json creatorPost = discoverPostJson(1, 5,
        Json { { "creator_id", 9 }, { "content", "" }, { "content_preview", "预览" },
            { "community", Json { { "id", 3 }, { "name", "户外社" } } } });
    // Takes the place of the failing answer for the same path, so the reload that follows
    // succeeds.
    net.server.on(kDiscoverGet, kDiscoveryPath,
        FakeResponse::envelope(postListPage(Json::array({ creatorPost, discoverPostJson(2) }))));
    click(discoverButton(square, QStringLiteral("重新加载")));
    runUntil([&] { return square->postModel()->rowCount() == 2; });
    // The cards: the kind of post beside the time, the preview for an empty content, the community below.
    const auto card = [&](int row) {
        return square->postModel()->index(row).data(PostFeedCardDelegate::ContentRole).value<PostFeedCardContent>();
    };
    EXPECT_TRUE(card(0).subtitle.endsWith(QStringLiteral("创作者动态")));
    EXPECT_EQ(card(0).body, QStringLiteral("预览"));
    EXPECT_EQ(card(0).footer, QStringLiteral("来自 户外社"));
    EXPECT_TRUE(card(1).subtitle.endsWith(QStringLiteral("生活记录")));
    // Post 2 names no community, so its footer is absent rather than empty.
    EXPECT_FALSE(card(1).footer);
    EXPECT_FALSE(discoverButton(square, QStringLiteral("重新加载")));
    EXPECT_FALSE(square->findChild<QWidget *>(QStringLiteral("discover-notice")));
}

// Covers two refreshes of a tab that already has content: a foreground one that fails, and a
// background one that succeeds with an empty list.
TEST_F(DiscoverPageTest, AFailedRefreshKeepsThePostsUnderTheNoticeAndOnlyAForegroundRefreshShowsTheBar)
{
    net.server.on(
        kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(1) }))));
    open();
    runUntil([&] { return page->body(0)->postModel()->rowCount() == 1; });
    const std::shared_ptr<PrimaryTabRefresh> refresh = container.read(primaryTabRefreshProvider);
    ASSERT_TRUE(refresh);

    // The delay of 300 ms keeps isRefreshing true long enough for the poll to catch it. An
    // immediate answer could start and finish the refresh between two looks.
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::json(500, Json { { "code", 50000 } }).withDelay(300));
    refresh->requestRefresh(PrimaryTabRefresh::discover);
    runUntil([&] { return tab(0).isRefreshing; });
    EXPECT_TRUE(page->refreshBar()->isVisible());
    runUntil([&] { return !tab(0).isRefreshing; });
    EXPECT_FALSE(page->refreshBar()->isVisible());
    // The notice is awaited after the state has settled, since the bar and the notice are separate
    // widgets.
    runUntil([&] { return discoverShowsText(page->body(0), QStringLiteral("刷新失败，当前展示上次内容")); });
    EXPECT_TRUE(discoverButton(page->body(0), QStringLiteral("重试")));
    EXPECT_EQ(page->body(0)->postModel()->rowCount(), 1) << "the old posts stay";
    saveDiscoverShot(page.get(), QStringLiteral("discover-refresh-failed"));

    // Background requests are never dropped and show no bar.
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array())).withDelay(300));
    // The second argument makes this a background refresh.
    refresh->requestRefresh(PrimaryTabRefresh::discover, true);
    // The third request after the first load and the failed refresh. It has been sent but its
    // answer is still held back, so the bar is checked in the middle of the load, where a
    // foreground refresh would show it.
    runUntil([&] { return sent(kDiscoverGet, kDiscoveryPath) == 3; });
    EXPECT_FALSE(page->refreshBar()->isVisible());
    // A successful empty answer does replace the old posts, unlike the failed one, and it takes
    // the failure notice away.
    runUntil([&] { return page->body(0)->postModel()->rowCount() == 0; });
    runUntil([&] { return discoverShowsText(page->body(0), QStringLiteral("还没有动态，稍后再来看看")); });
    EXPECT_FALSE(discoverShowsText(page->body(0), QStringLiteral("刷新失败，当前展示上次内容")));
}

TEST_F(DiscoverPageTest, LoadMoreAppendsTheNextPageAndReadsLoadingWhileItRuns)
{
    // The answer depends on the cursor. The first page holds posts 1 and 2 and points to "c2"; the
    // second holds 2 and 3 and points nowhere. Post 2 comes twice, so four received posts have to
    // end as three rows.
    net.server.on(kDiscoverGet, kDiscoveryPath, [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
            return FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(2), discoverPostJson(3) })))
                .withDelay(300);
        return FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(1), discoverPostJson(2) }), "c2"));
    });
    open();
    DiscoverTabBody *square = page->body(0);
    // The button exists only while there is a next page, so its appearance also shows that the
    // first page has arrived.
    runUntil([&] { return square->loadMoreButton() != nullptr; });
    EXPECT_EQ(square->loadMoreButton()->text(), QStringLiteral("加载更多"));
    click(square->loadMoreButton());
    runUntil([&] { return tab(0).isLoadingMore; });
    EXPECT_EQ(square->loadMoreButton()->text(), QStringLiteral("正在加载…"));
    // Disabled while the page loads, so a second click cannot ask for the same cursor again.
    EXPECT_FALSE(square->loadMoreButton()->isEnabled());
    runUntil([&] { return square->postModel()->rowCount() == 3; });
    EXPECT_EQ(square->postModel()->postAt(2)->id, 3);
    EXPECT_EQ(square->loadMoreButton(), nullptr) << "the list ended";
}

TEST_F(DiscoverPageTest, TheCommunityTabShowsBothSectionsThePartialFailureAndJoinsFromTheCard)
{
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array())));
    // Only the joined list fails. The recommended one still answers, which makes this a partial
    // failure with a notice and not the full error view.
    net.server.on(kDiscoverGet, kJoinedPath, FakeResponse::json(500, Json { { "code", 50000 } }));
    net.server.on(kDiscoverGet, kRecommendedPath,
        FakeResponse::envelope(
            postListPage(Json::array({ discoverCommunityJson(1), discoverCommunityJson(2, true) }), "n2")));
    // The delay leaves time to see the join pending before it is confirmed.
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", true } }).withDelay(300));
    open();
    page->selectTabFromStrip(2);
    // A press during the tab animation would stop it on the page then shown.
    runUntil([&] { return !page->pendingTab(); });
    DiscoverTabBody *communities = page->body(2);
    runUntil([&] { return tab(2).hasLoaded && !tab(2).isLoading; });
    runUntil([&] { return discoverShowsText(communities, QStringLiteral("部分社区内容加载失败，可稍后重试")); });
    // The joined section is shown with a count of 0 although its request failed.
    runUntil([&] { return discoverShowsText(communities, QStringLiteral("已加入的社区（0）")); });
    EXPECT_TRUE(discoverShowsText(communities, QStringLiteral("推荐社区")));
    ASSERT_TRUE(communities->findChild<QPushButton *>(QStringLiteral("discover-more-communities")));
    // The recommended community already joined is not offered.
    QList<CommunitySummaryCard *> cards = communities->communityCards();
    // Of the two recommended communities, number 2 is already joined and is left out, so one card
    // remains.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->community().id, 1);
    saveDiscoverShot(page.get(), QStringLiteral("discover-communities"));

    click(cards[0]->joinButton());
    // Follows the join through its stages: the id becomes pending, the button is disabled, and the
    // id is released once the server has confirmed.
    runUntil([&] { return tab(2).pendingCommunityIds.contains(1); });
    runUntil([&] {
        // The cards are fetched again on each look, because an update may have replaced the
        // widgets held in the list above.
        const QList<CommunitySummaryCard *> shown = communities->communityCards();
        return !shown.isEmpty() && !shown[0]->joinButton()->isEnabled();
    });
    runUntil([&] { return tab(2).pendingCommunityIds.isEmpty(); });
    // Community 1 has moved from the recommended section to the joined one, raising the count from
    // 0 to 1. There is still one card, now with a chevron.
    runUntil([&] { return discoverShowsText(communities, QStringLiteral("已加入的社区（1）")); });
    cards = communities->communityCards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards[0]->showsChevron());
}

// Going from tab 0 to tab 2 passes page 1. The test tells apart the tab being headed for, the page
// the view has reached and the tab selected in the state.
TEST_F(DiscoverPageTest, ATappedTabAnimatesWithoutSelectingThePagesOnTheWayAndATouchStopsIt)
{
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array())));
    net.server.on(kDiscoverGet, kFollowingPath, FakeResponse::envelope(postListPage(Json::array())));
    net.server.on(kDiscoverGet, kJoinedPath, FakeResponse::envelope(postListPage(Json::array())));
    net.server.on(kDiscoverGet, kRecommendedPath, FakeResponse::envelope(postListPage(Json::array())));
    open();
    runUntil([&] { return tab(0).hasLoaded; });
    page->selectTabFromStrip(2);
    EXPECT_EQ(page->pendingTab(), 2);
    const auto viewModel = container.read(discoverViewModelProvider.notifier());
    // The target is selected at once, before the animation has moved the pages.
    EXPECT_EQ(viewModel->state().selectedTab, 2);
    // Waits until the view has left page 0, so the next check falls after page 1 has been reached.
    runUntil([&] { return page->pageView()->currentPage() >= 1; });
    EXPECT_EQ(viewModel->state().selectedTab, 2) << "page 1 passed on the way is not selected";
    // A touch in the middle: the page shown then is the selection.
    page->pointerDown();
    EXPECT_FALSE(page->pendingTab());
    // Compared with the page on screen and not with a fixed number, since the touch may stop the
    // view on page 1 or on page 2, depending on timing.
    EXPECT_EQ(viewModel->state().selectedTab, page->pageView()->currentPage());

    // Without a pending animation the swipes past the edges go to the shell.
    struct Row {
        int tab;
        PrimaryTabSwipeDirection direction;
        bool consumed;
    };
    // A swipe to the right goes to the previous tab and one to the left to the next. Tab 0
    // therefore has nothing for a right swipe and tab 2 nothing for a left one, and the page
    // reports those two as not consumed.
    for (const Row &row : { Row { 0, PrimaryTabSwipeDirection::right, false }, Row { 0, PrimaryTabSwipeDirection::left, true },
             Row { 1, PrimaryTabSwipeDirection::right, true }, Row { 1, PrimaryTabSwipeDirection::left, true },
             Row { 2, PrimaryTabSwipeDirection::left, false }, Row { 2, PrimaryTabSwipeDirection::right, true } }) {
        SCOPED_TRACE(row.tab);
        // Sets the tab through the view model, so each row starts from its own tab whatever the
        // swipe before it did.
        testsupport::runTask(viewModel->selectTab(row.tab));
        EXPECT_EQ(page->consumeSwipe(row.direction), row.consumed);
    }
}

// For the following and the community tab in turn, the view model is thrown away and rebuilt, and
// then F5 is pressed. Both must reload the tab on screen and leave the square feed alone.
TEST_F(DiscoverPageTest, AHolderBuiltAnewLoadsTheTabOnScreenAndF5ReloadsThatTab)
{
    net.server.on(
        kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(1) }))));
    net.server.on(
        kDiscoverGet, kFollowingPath, FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(2) }))));
    net.server.on(kDiscoverGet, kJoinedPath,
        FakeResponse::envelope(postListPage(Json::array({ discoverCommunityJson(3, true) }))));
    net.server.on(kDiscoverGet, kRecommendedPath, FakeResponse::envelope(postListPage(Json::array())));
    open();
    runUntil([&] { return tab(0).hasLoaded; });
    struct Row {
        int tab;
        QString path;
    };
    // The community tab asks two paths, and counting the joined one is enough to tell its loads
    // apart.
    for (const Row &row : { Row { 1, kFollowingPath }, Row { 2, kJoinedPath } }) {
        SCOPED_TRACE(row.tab);
        page->selectTabFromStrip(row.tab);
        runUntil([&] { return !page->pendingTab() && tab(row.tab).hasLoaded && !tab(row.tab).isRefreshing; });
        EXPECT_EQ(page->tabStrip()->selectedIndex(), row.tab) << "the strip shows the tab once the pages stopped";
        // Taken after the tab has settled, so the later checks count relative to it: one more load
        // after the rebuild, two after F5.
        const int loads = sent(kDiscoverGet, row.path);
        const auto before = container.read(discoverViewModelProvider.notifier());

        // Someone else's write (a publish, a deleted post) makes the tabs load afresh.
        container.invalidate(discoverViewModelProvider);
        // Waiting for hasLoaded alone could be satisfied by the old holder, so the poll first
        // demands a different notifier.
        runUntil([&] { return container.read(discoverViewModelProvider.notifier()) != before && tab(row.tab).hasLoaded; });
        // The new holder must take over the tab on screen instead of starting at the first one.
        EXPECT_EQ(container.read(discoverViewModelProvider.notifier())->state().selectedTab, row.tab);
        EXPECT_EQ(page->tabStrip()->selectedIndex(), row.tab);
        // Exactly one more request: the rebuild must not load the tab twice.
        EXPECT_EQ(sent(kDiscoverGet, row.path), loads + 1);
        EXPECT_TRUE(page->body(row.tab)->isVisible());

        QTest::keyClick(page.get(), Qt::Key_F5);
        runUntil([&] { return sent(kDiscoverGet, row.path) == loads + 2 && !tab(row.tab).isRefreshing; });
    }
    // The one request is the first load in open(). Neither the two rebuilds nor the two F5 presses
    // added another.
    EXPECT_EQ(sent(kDiscoverGet, kDiscoveryPath), 1) << "the hidden square feed is not loaded again";
}

TEST_F(DiscoverPageTest, TheFollowingTabBeginsWithDiscoverMoreAndListsFourAuthorsOnce)
{
    net.server.on(kDiscoverGet, kDiscoveryPath, FakeResponse::envelope(postListPage(Json::array())));
    // The six posts come from authors 7, 8, 7, 9, 10 and 11. Author 7 is listed once, at the place
    // of the first post, and 11 is the fifth distinct author, beyond the four the header shows.
    net.server.on(kDiscoverGet, kFollowingPath,
        FakeResponse::envelope(postListPage(Json::array({ discoverPostJson(1, 7), discoverPostJson(2, 8),
            discoverPostJson(3, 7), discoverPostJson(4, 9), discoverPostJson(5, 10), discoverPostJson(6, 11) }))));
    open();
    page->selectTabFromStrip(1);
    DiscoverTabBody *following = page->body(1);
    runUntil([&] { return following->postModel()->rowCount() == 6; });
    ASSERT_TRUE(following->followingHeader());
    EXPECT_EQ(following->followingHeader()->moreButton()->accessibleName(), QStringLiteral("发现更多创作者"));
    EXPECT_EQ(following->followingHeader()->shownNames(),
        (QStringList { QStringLiteral("作者7"), QStringLiteral("作者8"), QStringLiteral("作者9"), QStringLiteral("作者10") }));
    saveDiscoverShot(page.get(), QStringLiteral("discover-following"));
}

} // namespace
