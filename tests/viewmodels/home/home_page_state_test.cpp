/*
 * Checks the home page's view and the state object behind it. The first tests call
 * HomePageState::derive() directly with a view state, an error and a refresh status, and need no
 * server. The others build a HomePageState over the fixture's container and count the requests
 * that reach the loopback server, which shows whether a pull, a tab request or a chip tap was
 * acted on or dropped.
 */
#include "viewmodels/home/home_page_state.h"

#include "api/client/api_exception.h"
#include "routes/router_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "viewmodels/home/home_view_model_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Holds categories and no other content, so it counts as empty. The index is stored unchecked,
// which lets a test pass one out of range; the space in the last key tests the link's encoding.
HomeViewState homePageViewState(int selectedCategory = 0)
{
    HomeViewState state;
    state.content.categories = { { QStringLiteral("recommend"), QStringLiteral("推荐") },
        { QStringLiteral("game"), QStringLiteral("游戏") }, { QStringLiteral("art x"), QStringLiteral("绘画") } };
    state.selectedCategoryIndex = selectedCategory;
    return state;
}

TEST(HomePageViewTest, WithoutStateOneInertRecommendChipAndTheErrorTitleByFailure)
{
    const HomePageView loading = HomePageState::derive({}, std::nullopt, nullptr, {}, std::nullopt);
    ASSERT_EQ(loading.categories.size(), 1);
    EXPECT_EQ(loading.categories.front().name, QStringLiteral("推荐"));
    EXPECT_FALSE(loading.errorTitle);
    EXPECT_FALSE(loading.showEmptyCard);
    EXPECT_EQ(loading.hallOfFameLocation(), QStringLiteral("/home/hall-of-fame"));

    struct Row {
        std::exception_ptr error;
        const char *title;
    };
    // Three kinds of ApiException have titles of their own; a business failure and an exception of
    // another type share the general title.
    const QList<Row> rows {
        { std::make_exception_ptr(ApiException(ApiExceptionType::connection, QStringLiteral("x"))), "网络似乎有些波动" },
        { std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("x"))), "内容加载得有点慢" },
        { std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("x"))), "首页暂时开了个小差" },
        { std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("x"))), "内容暂时没有加载出来" },
        { std::make_exception_ptr(std::runtime_error("x")), "内容暂时没有加载出来" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        const HomePageView view = HomePageState::derive({}, std::nullopt, row.error, {}, std::nullopt);
        EXPECT_EQ(view.errorTitle, QString::fromUtf8(row.title));
    }
    // A failed reload that keeps an earlier state shows that state and no error.
    const HomePageView kept = HomePageState::derive({}, homePageViewState(), rows.front().error, {}, std::nullopt);
    EXPECT_FALSE(kept.errorTitle);
}

TEST(HomePageViewTest, TheSelectionIsClampedAndTheHallLinkCarriesItsKey)
{
    // Index 7 with three categories becomes 2, the last one. Its key is written into the link with
    // the space as a plus sign.
    const HomePageView beyond = HomePageState::derive({}, homePageViewState(7), nullptr, {}, std::nullopt);
    EXPECT_EQ(beyond.selectedCategory, 2);
    EXPECT_EQ(beyond.selectedCategoryKey, QStringLiteral("art x"));
    EXPECT_EQ(beyond.hallOfFameLocation(), QStringLiteral("/home/hall-of-fame?category=art+x"));
    // The first category's link carries no key, though that category has one, recommend.
    const HomePageView first = HomePageState::derive({}, homePageViewState(0), nullptr, {}, std::nullopt);
    EXPECT_EQ(first.hallOfFameLocation(), QStringLiteral("/home/hall-of-fame"));
}

TEST(HomePageViewTest, TheEmptyCardShowsOnlyForEmptyContentWithNothingRunningOrNoticed)
{
    // Categories alone count as empty.
    EXPECT_TRUE(HomePageState::derive({}, homePageViewState(), nullptr, {}, std::nullopt).showEmptyCard);
    // In the status, the first field says that a refresh is running and the second is the notice;
    // either hides the card by itself.
    EXPECT_FALSE(HomePageState::derive({}, homePageViewState(), nullptr, HomeRefreshStatus { true, {}, false }, {}).showEmptyCard);
    EXPECT_FALSE(HomePageState::derive({}, homePageViewState(), nullptr, HomeRefreshStatus { false, QStringLiteral("n"), false }, {})
                     .showEmptyCard);
    HomeViewState withPost = homePageViewState();
    withPost.content.newCreatorPosts = { HomePost {} };
    EXPECT_FALSE(HomePageState::derive({}, withPost, nullptr, {}, std::nullopt).showEmptyCard);
    const HomePageView locked = HomePageState::derive({}, withPost, nullptr, HomeRefreshStatus { true, {}, true }, {});
    EXPECT_TRUE(locked.locked);
    HomeViewState banners = withPost;
    banners.content.banners = { HomeBanner { .id = 1 }, HomeBanner { .id = 2 } };
    // Index 5 with two banners gives the last one, id 2.
    banners.selectedBannerIndex = 5;
    EXPECT_EQ(HomePageState::derive({}, banners, nullptr, {}, {}).selectedBanner()->id, 2);
}

class HomePageStateTest : public ::testing::Test, protected HomeViewModelFixture {
protected:
    void serveHome(int delayMs = 0)
    {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), [delayMs](const RecordedRequest &) {
            FakeResponse response = FakeResponse::envelope(homeFixtureData("R"));
            if (delayMs > 0)
                response.withDelay(delayMs);
            return response;
        });
    }
};

TEST_F(HomePageStateTest, TwoPullsInARowRunOneRefreshAndATabRequestRefreshesTheHomeTab)
{
    serveHome();
    HomePageState page(container);
    runUntil([&] { return page.state().hasContent(); });
    ASSERT_EQ(homeRequests(), 1);
    EXPECT_EQ(page.state().categories.size(), 3);

    serveHome(300);
    // QCoro tasks start running when called, so the first refresh is under way when the second is
    // asked for; the 300 ms delay keeps it so.
    QCoro::Task<void> first = page.refresh();
    QCoro::Task<void> second = page.refresh();
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(homeRequests(), 2) << "the second pull while one runs is dropped";
    EXPECT_EQ(page.state().status, HomeRefreshStatus {});

    // The shell asks the home tab for fresh content, in the background: no progress bar shows.
    serveHome(200);
    container.read(primaryTabRefreshProvider)->requestRefresh(PrimaryTabRefresh::home, true);
    // Waits only for the request to arrive. Its answer is 200 ms away, so the next check is made
    // while the refresh runs.
    runUntil([&] { return homeRequests() == 3; });
    EXPECT_FALSE(page.state().status.isRefreshing);
    container.read(primaryTabRefreshProvider)->requestRefresh(PrimaryTabRefresh::discover);
    // Settling gives a wrongly sent request time to arrive before the count is checked.
    testsupport::runUntilSettled();
    EXPECT_EQ(homeRequests(), 3) << "another tab's request is not the home tab's";
}

TEST_F(HomePageStateTest, APullRightAfterAnotherEndedRefreshesAgain)
{
    serveHome();
    HomePageState page(container);
    runUntil([&] { return page.state().hasContent(); });
    // Awaited one after the other, the two pulls do not overlap, so both count: one first load and
    // two refreshes make 3.
    runTask(page.refresh());
    runTask(page.refresh());
    EXPECT_EQ(homeRequests(), 3);
    EXPECT_EQ(page.state().status, HomeRefreshStatus {});
}

TEST_F(HomePageStateTest, ChoosingAChipWithoutContentDoesNothing)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    HomePageState page(container);
    runUntil([&] { return page.state().errorTitle.has_value(); });
    EXPECT_EQ(page.state().errorTitle, QStringLiteral("首页暂时开了个小差"));
    // The count is taken rather than assumed, so the test does not depend on how many requests the
    // failed load sent.
    const int before = int(f.server.requests().size());
    page.selectCategory(1);
    testsupport::runUntilSettled();
    EXPECT_EQ(int(f.server.requests().size()), before);
}

} // namespace
