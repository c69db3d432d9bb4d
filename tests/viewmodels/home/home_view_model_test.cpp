/*
 * Checks the home view model against the loopback server: loading through the cache, refreshing,
 * switching tabs, following creators, and dropping results that no longer apply. Several tests
 * start a task without awaiting it, act again, and await it afterwards, so that two operations
 * overlap. The outcome is read from the view model's state, the refresh status and the requests
 * the server received, and for follows also from the coordinator that publishes them.
 */
#include "viewmodels/home/home_view_model_fixture.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/creator/creator_profile_change.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

const QString kHomeGet = QStringLiteral("GET");
const QString kHomePath = QStringLiteral("/api/v1/home");
// A creator's id is appended; PUT follows and DELETE unfollows.
const QString kFollowPath = QStringLiteral("/api/v1/me/followed-creators/");

// Whose content a state shows: the tag in the first featured creator's name.
QString homeTag(const HomeViewState &state)
{
    // Drops the three characters in front of the tag: 创作者R gives R.
    return state.content.featuredCreators.isEmpty() ? QString() : state.content.featuredCreators[0].name.mid(3);
}

// The reference points into the state passed in and lives no longer than it. An unknown id throws,
// which fails the test instead of comparing a made-up creator.
const HomeCreator &homeCreator(const HomeViewState &state, qint64 id)
{
    for (const HomeCreator &creator : state.content.featuredCreators) {
        if (creator.id == id)
            return creator;
    }
    throw std::logic_error("no such creator");
}

Json homeFollowAnswer(qint64 id, bool following, qint64 followers, bool changed)
{
    return Json { { "creator_id", id }, { "is_following", following }, { "follower_count", followers },
        { "changed", changed } };
}

class HomeViewModelTest : public ::testing::Test, protected HomeViewModelFixture {
protected:
    // Answers every category with its own tag; `failing` categories answer 500.
    void serveCategories(QStringList failing = {}, int delayMs = 0)
    {
        // A request without a category counts as recommend. The tag is the first letter in upper
        // case, so game gives G, art A and recommend R.
        f.server.on(kHomeGet, kHomePath, [failing, delayMs](const RecordedRequest &request) {
            const QString category = request.queryValue(QStringLiteral("category")).value_or(QStringLiteral("recommend"));
            if (failing.contains(category))
                return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
            FakeResponse response = FakeResponse::envelope(homeFixtureData(category.left(1).toUpper().toStdString()));
            if (delayMs > 0)
                response.withDelay(delayMs);
            return response;
        });
    }
};

TEST_F(HomeViewModelTest, FreshCachedContentIsShownWithoutARequestAndStaleContentIsLoadedAndCached)
{
    HomeContent cached;
    cached.categories = { { QStringLiteral("recommend"), QStringLiteral("推荐") } };
    cached.featuredCreators = { HomeCreator { 3, QStringLiteral("创作者缓存"), {}, {}, {}, 8, false, false } };
    // Stored under the bare id, though the fixture signs in as " 42 ": the entry is found only if
    // the id is trimmed on the way to the cache.
    runTask(cache->write(QStringLiteral("42"), cached));
    serveCategories();

    clock.setNow(clock.now() + 600s);
    const std::shared_ptr<HomeViewModel> fresh = built();
    ASSERT_TRUE(fresh->state().hasValue());
    EXPECT_EQ(fresh->state().value(), (HomeViewState { cached, 0, 0 }));
    EXPECT_EQ(f.server.requests().size(), 0) << "a cache entry 10 minutes old needs no request";

    // A rebuild (the end of a session invalidates the family) starts from the cache again; 20 minutes on it has
    // expired.
    clock.setNow(clock.now() + 600s);
    container.invalidate(homeViewModelProvider);
    const std::shared_ptr<HomeViewModel> loaded = built();
    // The first view model is still held, so its address cannot be reused and unequal pointers
    // prove a new object.
    ASSERT_NE(loaded, fresh);
    ASSERT_TRUE(loaded->state().hasValue());
    EXPECT_EQ(homeTag(loaded->state().value()), QStringLiteral("R"));
    EXPECT_EQ(homeRequests(), 1);
    // The recommend tab is asked for without a category parameter.
    EXPECT_EQ(f.server.requests().back().rawQuery, QStringLiteral("comment_presentation=v2"));
    std::optional<HomeContent> stored;
    // The cache may be written after the value is shown, so it is polled. Three creators tell the
    // loaded content from the older entry, which has one.
    runUntil([&] {
        stored = runTask(cache->read(QStringLiteral("42")));
        return stored && stored->featuredCreators.size() == 3;
    });
    EXPECT_EQ(*stored, loaded->state().value().content) << "the loaded content is cached for the trimmed account";
}

TEST_F(HomeViewModelTest, AFailedFirstLoadIsAnErrorThatARefreshRepairs)
{
    int calls = 0;
    // The first answer is HTTP 200 with an error code in its body, a business failure and not a
    // failed transfer; the second succeeds.
    f.server.on(kHomeGet, kHomePath, [&](const RecordedRequest &) {
        ++calls;
        if (calls == 1)
            return FakeResponse::json(200, Json { { "code", 40001 }, { "message", "参数错误" } });
        return FakeResponse::envelope(homeFixtureData("R"));
    });
    const std::shared_ptr<HomeViewModel> model = built();
    EXPECT_TRUE(model->state().hasError());
    EXPECT_EQ(calls, 1) << "a business failure is not retried";

    runTask(model->refresh());
    ASSERT_TRUE(model->state().hasValue());
    EXPECT_EQ(homeTag(model->state().value()), QStringLiteral("R"));
    EXPECT_EQ(status(), HomeRefreshStatus {});
}

TEST_F(HomeViewModelTest, AFailedRefreshKeepsTheContentAndOnlyAForegroundOneSaysSo)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    const HomeViewState before = model->state().value();
    model->selectBanner(1);
    EXPECT_EQ(model->state().value().selectedBannerIndex, 1);

    serveCategories({ QStringLiteral("recommend") });
    runTask(model->refresh(true));
    EXPECT_EQ(status(), HomeRefreshStatus {}) << "a background failure changes nothing visible";
    runTask(model->refresh());
    EXPECT_EQ(model->state().value().content, before.content);
    EXPECT_EQ(model->state().value().selectedBannerIndex, 1);
    EXPECT_EQ(status(), (HomeRefreshStatus { false, QStringLiteral("刷新失败，当前展示上次内容"), false }));

    // A follow and a banner change made while the refresh ran stay when it fails.
    f.server.on(QStringLiteral("PUT"), kFollowPath + QStringLiteral("3"),
        FakeResponse::envelope(homeFollowAnswer(3, true, 11, true)));
    serveCategories({ QStringLiteral("recommend") }, 200);
    // The refresh is started first and awaited last, with the follow and the banner change in
    // between; its failure must not put back the state it started from.
    QCoro::Task<void> failing = model->refresh();
    runTask(model->toggleCreatorFollow(3));
    model->selectBanner(0);
    runTask(std::move(failing));
    EXPECT_TRUE(homeCreator(model->state().value(), 3).isFollowing);
    EXPECT_EQ(homeCreator(model->state().value(), 3).followerCount, 11);
    EXPECT_EQ(model->state().value().selectedBannerIndex, 0);

    serveCategories();
    runTask(model->refresh(true));
    EXPECT_EQ(status(), HomeRefreshStatus {}) << "a later background success clears the notice";
}

TEST_F(HomeViewModelTest, ARefreshIsRefusedWhileOneRunsAndDroppedWhenTheTabChanges)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    serveCategories({}, 300);
    QCoro::Task<void> refreshing = model->refresh();
    // The task has already run up to its first wait when refresh() returns, so the status is set
    // by now.
    EXPECT_TRUE(status().isRefreshing);
    runTask(model->refresh());
    runTask(model->refresh(true));
    runUntil([&] { return homeRequests() == 2; });
    EXPECT_EQ(homeRequests(), 2) << "pull-to-refresh and a background refresh during a refresh do nothing";
    runTask(std::move(refreshing));

    serveCategories({}, 300);
    QCoro::Task<void> late = model->refresh();
    serveCategories();
    runTask(model->selectCategory(1));
    runTask(std::move(late));
    // The refresh was begun for recommend: had its result been applied after the switch, the tag
    // would read R.
    EXPECT_EQ(model->state().value().selectedCategoryIndex, 1);
    EXPECT_EQ(homeTag(model->state().value()), QStringLiteral("G")) << "the switch's own load decides";
}

TEST_F(HomeViewModelTest, CategoriesAreRememberedAndAFailedTabKeepsThePreviousContent)
{
    serveCategories({ QStringLiteral("game") });
    const std::shared_ptr<HomeViewModel> model = built();

    runTask(model->selectCategory(2));
    HomeViewState shown = model->state().value();
    EXPECT_EQ(shown.selectedCategoryIndex, 2);
    EXPECT_EQ(homeTag(shown), QStringLiteral("A"));
    // The art answer carries banners tagged A, so this R shows that a tab's own banners are not
    // used.
    EXPECT_EQ(shown.content.banners[0].title, QStringLiteral("横幅R")) << "the banners stay those of recommend";
    runTask(model->selectCategory(0));
    EXPECT_EQ(homeTag(model->state().value()), QStringLiteral("R"));
    runTask(model->selectCategory(2));
    EXPECT_EQ(homeTag(model->state().value()), QStringLiteral("A"));
    // Without an argument only requests without a category are counted, so the visits to art are
    // not in this 1.
    EXPECT_EQ(homeRequests(), 1);
    EXPECT_EQ(homeRequests(QStringLiteral("art")), 1) << "switching back shows remembered content at once";

    runTask(model->selectCategory(1));
    shown = model->state().value();
    EXPECT_EQ(shown.selectedCategoryIndex, 1);
    EXPECT_EQ(homeTag(shown), QStringLiteral("A")) << "the failed tab stays selected over the previous content";
    // The third field is true here, unlike after a failed refresh: the content on show belongs to
    // another tab than the selected one.
    EXPECT_EQ(status(),
        (HomeRefreshStatus { false, QStringLiteral("分类加载失败，暂时保留上次内容，请下拉刷新重试"), true }));

    // Recommend is remembered, so leaving the failed tab shows its content again and clears the
    // notice.
    runTask(model->selectCategory(0));
    EXPECT_EQ(status(), HomeRefreshStatus {});
    runTask(model->selectCategory(1));
    EXPECT_EQ(homeRequests(QStringLiteral("game")), 2) << "the content shown under the failed tab was not filed as its";
    // These lie just outside the indexes 0 to 2 and are ignored; clamping would have selected 0 or
    // 2 instead of leaving 1.
    for (int bad : { -1, 3 }) {
        runTask(model->selectCategory(bad));
        EXPECT_EQ(model->state().value().selectedCategoryIndex, 1);
    }
}

TEST_F(HomeViewModelTest, OnlyTheLastOfTwoQuickSwitchesSetsTheStateOrReportsAFailure)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    serveCategories({ QStringLiteral("game") }, 200);
    QCoro::Task<void> first = model->selectCategory(1);
    serveCategories({}, 0);
    runTask(model->selectCategory(2));
    // Awaited after the second switch has finished, so that whatever the first one does at its end
    // has happened before the checks.
    runTask(std::move(first));
    EXPECT_EQ(model->state().value().selectedCategoryIndex, 2);
    EXPECT_EQ(homeTag(model->state().value()), QStringLiteral("A"));
    EXPECT_EQ(status(), HomeRefreshStatus {}) << "the first switch's failure shows no notice";
}

TEST_F(HomeViewModelTest, FollowsShowAtOnceAndFollowTheServersAnswer)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    const auto coordinator = container.read(creatorFollowCoordinatorProvider.notifier());
    // The published field serves twice: it is the value the toggle must return, and it says
    // whether the coordinator's revision goes up by one.
    struct Case {
        const char *name;
        FakeResponse answer;
        bool following;
        qint64 followers;
        bool published;
    };
    // Creator 3 starts with 10 followers. A changed follow keeps the 11 shown at once, an
    // unchanged one goes back to 10 because the server already had it, and a failed one is rolled
    // back. The follower count of 500 in the first two answers is not adopted.
    const Case cases[] = {
        { "changed", FakeResponse::envelope(homeFollowAnswer(3, true, 500, true)), true, 11, true },
        { "unchanged", FakeResponse::envelope(homeFollowAnswer(3, true, 500, false)), true, 10, true },
        { "failed", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }), false, 10, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a rebuilt view model, so creator 3 is unfollowed with 10 followers again.
        container.invalidate(homeViewModelProvider);
        serveCategories();
        const std::shared_ptr<HomeViewModel> fresh = built();
        // The coordinator outlives the rebuilds, so the revision is compared with its value before
        // the toggle and not with a fixed number.
        const qint64 revision = coordinator->state().revision;
        FakeResponse answer = c.answer;
        // The delay keeps the write open while the immediate change and the second toggle are
        // checked.
        f.server.on(QStringLiteral("PUT"), kFollowPath + QStringLiteral("3"), answer.withDelay(100));
        QCoro::Task<bool> following = fresh->toggleCreatorFollow(3);
        EXPECT_TRUE(homeCreator(fresh->state().value(), 3).isFollowing);
        EXPECT_EQ(homeCreator(fresh->state().value(), 3).followerCount, 11) << "10 followers show 11 at once";
        EXPECT_TRUE(fresh->state().value().content.newCreatorPosts[0].isFollowing);
        // True although nothing is sent: false is kept for a follow that was rolled back.
        EXPECT_TRUE(runTask(fresh->toggleCreatorFollow(3))) << "ignored while the first write runs";
        EXPECT_EQ(runTask(std::move(following)), c.published) << "false, for the page to say so, once rolled back";
        const HomeCreator &after = homeCreator(fresh->state().value(), 3);
        EXPECT_EQ(after.isFollowing, c.following);
        EXPECT_EQ(after.followerCount, c.followers);
        EXPECT_EQ(fresh->state().value().content.newCreatorPosts[0].isFollowing, c.following);
        EXPECT_EQ(coordinator->state().revision, revision + (c.published ? 1 : 0));
        if (c.published) {
            EXPECT_EQ(coordinator->state().lastEvent->followerCount, c.followers);
            // The expected id is 42 without the blanks it was signed in with.
            EXPECT_EQ(coordinator->state().lastEvent->session, (SessionIdentity { container.read(sessionStoreProvider).generation, QStringLiteral("42") }));
        }
    }
    EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), kFollowPath + QStringLiteral("3")), 3)
        << "one write per toggle pair: the second toggle during a write sends nothing";
}

TEST_F(HomeViewModelTest, UnfollowStopsAtZeroAndOwnOrOwnerlessCardsAreNotFollowed)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    f.server.on(QStringLiteral("DELETE"), kFollowPath + QStringLiteral("4"),
        FakeResponse::envelope(homeFollowAnswer(4, false, 0, true)).withDelay(100));
    // Creator 4 is followed with 0 followers, so taking one off must stop at 0 and not give -1.
    QCoro::Task<bool> unfollowing = model->toggleCreatorFollow(4);
    EXPECT_EQ(homeCreator(model->state().value(), 4).followerCount, 0);
    EXPECT_FALSE(homeCreator(model->state().value(), 4).isFollowing);
    runTask(std::move(unfollowing));

    const HomeViewState before = model->state().value();
    // Three refusals: 99 is the viewer's own creator, post 6 has creator id 0, and 12345 is not in
    // the content.
    runTask(model->toggleCreatorFollow(99));
    runTask(model->togglePostFollow(6));
    runTask(model->toggleCreatorFollow(12345));
    EXPECT_EQ(model->state().value(), before);
    EXPECT_EQ(f.server.requests().size(), 2) << "the home read and the one unfollow";
}

TEST_F(HomeViewModelTest, APostsFollowButtonFollowsItsCreator)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> model = built();
    f.server.on(QStringLiteral("PUT"), kFollowPath + QStringLiteral("3"),
        FakeResponse::envelope(homeFollowAnswer(3, true, 11, true)));
    // Post 5 belongs to creator 3, so the write goes to that creator, and the post and the
    // creator's card change together.
    runTask(model->togglePostFollow(5));
    EXPECT_TRUE(model->state().value().content.newCreatorPosts[0].isFollowing);
    EXPECT_TRUE(homeCreator(model->state().value(), 3).isFollowing);
    EXPECT_EQ(homeCreator(model->state().value(), 3).followerCount, 11);
}

TEST_F(HomeViewModelTest, AFollowPublishedElsewhereDuringTheLoadShowsInTheLoadedContent)
{
    serveCategories({}, 200);
    const std::shared_ptr<HomeViewModel> model = viewModel();
    // The request has arrived and its answer is 200 ms away, so the follow is published while the
    // load is running. Using built() above would have waited past that moment.
    runUntil([&] { return homeRequests() == 1; });
    const auto coordinator = container.read(creatorFollowCoordinatorProvider.notifier());
    ASSERT_TRUE(coordinator->publish(3, container.read(sessionIdentityProvider), 77, true));
    runUntil([&] { return model->state().hasValue(); });
    EXPECT_TRUE(homeCreator(model->state().value(), 3).isFollowing);
    // The event's count of 77 wins over the 10 in the answer that came later.
    EXPECT_EQ(homeCreator(model->state().value(), 3).followerCount, 77);
    EXPECT_TRUE(model->state().value().content.newCreatorPosts[0].isFollowing);

    ASSERT_TRUE(coordinator->publish(3, container.read(sessionIdentityProvider), std::nullopt, false));
    EXPECT_EQ(homeCreator(model->state().value(), 3).followerCount, 76) << "an event without a count moves it by one";
}

// The feed shows the own creator's homepage: a homepage saved on a creator screen builds the home again, a change
// of the creator's settings does not.
TEST_F(HomeViewModelTest, TheOwnHomepageSavedElsewhereBuildsTheHomeAgain)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> first = built();
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);
    bus.publish(CreatorProfileChange::settingsChanged());
    // Asking again returns the object already built, which shows that this change invalidated
    // nothing.
    EXPECT_EQ(viewModel(), first);
    bus.publish(CreatorProfileChange::homepageChanged());
    const std::shared_ptr<HomeViewModel> second = built();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->state().hasValue());
}

TEST_F(HomeViewModelTest, LateAnswersOfAnEarlierAccountAreDropped)
{
    serveCategories();
    const std::shared_ptr<HomeViewModel> first = built();
    serveCategories({}, 300);
    f.server.on(QStringLiteral("PUT"), kFollowPath + QStringLiteral("3"),
        FakeResponse::envelope(homeFollowAnswer(3, true, 11, true)).withDelay(300));
    // All three are begun for account 42 and are still waiting for their delayed answers when
    // account 8 signs in.
    QCoro::Task<void> refreshing = first->refresh();
    QCoro::Task<bool> following = first->toggleCreatorFollow(3);
    QCoro::Task<void> switching = first->selectCategory(2);

    signIn(QStringLiteral("8"));
    EXPECT_EQ(status(), HomeRefreshStatus {}) << "a new key starts idle";
    runTask(std::move(refreshing));
    runTask(std::move(following));
    runTask(std::move(switching));
    // The late switch to art would have changed this tag to A.
    EXPECT_EQ(homeTag(first->state().value()), QStringLiteral("R"));
    EXPECT_EQ(container.read(creatorFollowCoordinatorProvider).revision, 0) << "nothing was published for account 8";
    const int sent = int(f.server.requests().size());
    runTask(first->refresh());
    runTask(first->toggleCreatorFollow(4));
    EXPECT_EQ(int(f.server.requests().size()), sent) << "the older key's view model does nothing any more";

    // Only the key is checked, so there is no need to wait for this load.
    const std::shared_ptr<HomeViewModel> second = viewModel();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->key().userId, QStringLiteral("8"));
}

TEST_F(HomeViewModelTest, TheRouterPreloadActsOnHomeOnlyAndNotDuringASignOut)
{
    serveCategories();
    preloadHomeForRoute(container, QStringLiteral("/home/hall-of-fame"));
    // With the barrier raised even the home route loads nothing. Both calls are checked together
    // after settling, when a request would have arrived.
    container.read(sessionTerminationBarrierProvider.notifier())->raise();
    preloadHomeForRoute(container, QStringLiteral("/home"));
    testsupport::runUntilSettled();
    EXPECT_EQ(homeRequests(), 0);
    container.read(sessionTerminationBarrierProvider.notifier())->lower();
    preloadHomeForRoute(container, QStringLiteral("/home"));
    runUntil([&] { return homeRequests() == 1; });
    const std::shared_ptr<HomeViewModel> model = built();
    EXPECT_EQ(homeRequests(), 1) << "the page reads the view model the preload built";
}

} // namespace
