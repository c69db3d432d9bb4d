/*
 * Drives the hall's creator list through a real repository against a fake HTTP server, covering
 * filters, cached categories, paging, follow toggles and session changes. The fixture holds the
 * server, the repository and the follow coordinator; started() completes the first load, after
 * which tests act on the view model and compare its state with the recorded requests. Overlaps are
 * made by delaying an answer and leaving its task unawaited, so the delays decide which answer
 * lands last. State is often read between creating a task and running it to the end, because the
 * view model changes it before its first wait.
 */
#include "viewmodels/hall/hall_of_fame_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/creator/network_creator_repository.h"
#include "async/cancel_token.h"
#include "async/fire_and_forget.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

using testsupport::cursorPage;

// Coordinator and view models must share this identity. The tests use { 4, "8" } to stand for
// another account.
const SessionIdentity kHallTestSession { 3, QStringLiteral("7") };

// The defaults describe a creator that can be followed: not yet followed and not the viewer's own.
// Tests override only the values they depend on.
Json hallCreator(qint64 id, qint64 followers = 10, bool following = false, bool self = false)
{
    return Json { { "id", id }, { "display_name", "创作者" + std::to_string(id) }, { "follower_count", followers },
        { "post_count", 2 }, { "is_following", following }, { "is_self", self } };
}

QList<qint64> hallIds(const HallOfFameState &state)
{
    QList<qint64> ids;
    for (const CreatorSummary &creator : state.items)
        ids.append(creator.id);
    return ids;
}

// Each test registers its routes before it creates a view model, since started() sends the first
// request at once.
class HallOfFameViewModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The getter returns the same fixed identity for the whole test, so the coordinator sees
        // no account change; a test reports one by calling sessionChanged() on the view model
        // itself.
        coordinator = std::make_shared<CreatorFollowCoordinator>(kHallTestSession, [] { return kHallTestSession; });
        repository = std::make_shared<NetworkCreatorRepository>(
            net.client(), [] { return true; }, CancelToken::create());
    }

    // Answers GET "/creators" by the query's category and sort ("" for none).
    void answerCreators(std::function<FakeResponse(const RecordedRequest &)> handler)
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators"), std::move(handler));
    }

    // Returns only after the first load has finished, so its request is already recorded. A test
    // that counts later requests clears the server first or includes this one in its total.
    // Overlaps with the first load need a view model built by hand.
    std::shared_ptr<HallOfFameViewModel> started(std::optional<QString> category = std::nullopt)
    {
        auto built = std::make_shared<HallOfFameViewModel>(category, kHallTestSession,
            HallOfFameViewModel::Dependencies { repository, [this] { return coordinator; } });
        runTask(built->start());
        return built;
    }

    // Filtering by path keeps the follow writes, which go to other paths, out of the list. The
    // queries stay in the order in which they were received, so whole lists can be compared.
    [[nodiscard]] QStringList creatorQueries() const
    {
        QStringList queries;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == QStringLiteral("/api/v1/creators"))
                queries.append(request.rawQuery);
        }
        return queries;
    }

    // The repository is built from this fixture's client, so the fixture is declared first: it
    // exists before SetUp() runs and is destroyed after the repository.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<CreatorFollowCoordinator> coordinator;
    std::shared_ptr<CreatorRepository> repository;
};

TEST_F(HallOfFameViewModelTest, TheRouteCategoryIsNormalisedAndFiltersTravelAsQuery)
{
    answerCreators(
        [](const RecordedRequest &) { return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1) }))); });
    // The category is trimmed first; nothing, blanks and "recommend" then all mean no category, so
    // no category parameter is sent. " food " becomes "food" and is sent.
    const struct {
        std::optional<QString> category;
        QString query;
    } cases[] = {
        { std::nullopt, QStringLiteral("sort=comprehensive") },
        { QStringLiteral(""), QStringLiteral("sort=comprehensive") },
        { QStringLiteral("  "), QStringLiteral("sort=comprehensive") },
        { QStringLiteral(" recommend "), QStringLiteral("sort=comprehensive") },
        { QStringLiteral(" food "), QStringLiteral("category=food&sort=comprehensive") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category.value_or(QStringLiteral("<none>")).toStdString());
        // Drops the requests of the previous case but keeps the registered handler, which still
        // answers the next view model.
        net.server.clear();
        const auto viewModel = started(c.category);
        ASSERT_TRUE(viewModel->state().hasValue());
        EXPECT_TRUE(viewModel->state().value().hasLoaded);
        EXPECT_EQ(creatorQueries(), QStringList { c.query });
    }

    const auto viewModel = started();
    net.server.clear();
    HomeCreatorFilterSelection filter;
    filter.sort = HomeCreatorSort::recentActivity;
    filter.category = QStringLiteral("game");
    // A minimum of 0 counts as a bound that was set, so it appears in the query as min_followers=0
    // instead of being left out.
    filter.minimumFollowers = 0;
    filter.maximumFollowers = 5000;
    filter.fromHallOfFame = true;
    runTask(viewModel->applySelection(filter));
    EXPECT_EQ(creatorQueries(),
        QStringList { QStringLiteral("category=game&sort=recent_activity&min_followers=0&max_followers=5000") });
    const HallOfFameState &shown = viewModel->state().value();
    // The flag went in as true and is stored as false; it does not reach the query either.
    EXPECT_FALSE(shown.selection.fromHallOfFame);
    // One applied filter change takes the revision to 1; the first load does not count.
    EXPECT_EQ(shown.queryRevision, 1);
}

TEST_F(HallOfFameViewModelTest, ReturningToACategoryStillLoadingJoinsItsLoad)
{
    // Only food is slow. Its 300 ms leave room to visit game, which answers at once, and to come
    // back while the food request is still open.
    answerCreators([](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("category")) == QStringLiteral("food"))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(5) }))).withDelay(300);
        if (request.queryValue(QStringLiteral("category")) == QStringLiteral("game"))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(6) })));
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1) })));
    });
    const auto viewModel = started();
    // Left running on purpose: the switch to food and its refreshing flag are visible before any
    // answer arrives.
    fireAndForget(viewModel->selectCategory(QStringLiteral("food")));
    EXPECT_TRUE(viewModel->state().value().isRefreshing);
    runTask(viewModel->selectCategory(QStringLiteral("game")));
    EXPECT_EQ(hallIds(viewModel->state().value()), QList<qint64> { 6 });
    // Food is still loading: the shown state is game, food's answer lands in the cache only.
    ASSERT_TRUE(viewModel->pageFor(QStringLiteral("food")));
    EXPECT_TRUE(viewModel->pageFor(QStringLiteral("food"))->isRefreshing);

    // Waits for the food request that is already open. Its query is therefore recorded once,
    // although food was selected twice.
    runTask(viewModel->selectCategory(QStringLiteral("food")));
    const HallOfFameState &food = viewModel->state().value();
    EXPECT_EQ(food.selection.category, QStringLiteral("food"));
    EXPECT_EQ(hallIds(food), QList<qint64> { 5 });
    EXPECT_TRUE(food.hasLoaded);
    EXPECT_EQ(creatorQueries().count(QStringLiteral("category=food&sort=comprehensive")), 1);
    // The first category is cached too: back to "全部" shows it without a request.
    runTask(viewModel->selectCategory(QStringLiteral("recommend")));
    // "recommend" is normalised to no category, which finds the page loaded by started(). The
    // total stays at three requests: the first load, food and game.
    EXPECT_EQ(hallIds(viewModel->state().value()), QList<qint64> { 1 });
    EXPECT_EQ(creatorQueries().size(), 3);
}

TEST_F(HallOfFameViewModelTest, AFilterChangeDropsTheOlderAnswer)
{
    // The older query, food by comprehensive sort, answers after 200 ms and the newer one, by
    // followers, after 400 ms. The outdated answer thus arrives while the right one is still
    // awaited.
    answerCreators([](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("sort")) == QStringLiteral("followers"))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(8) }))).withDelay(400);
        if (request.queryValue(QStringLiteral("category")) == QStringLiteral("food"))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(5) }))).withDelay(200);
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1) })));
    });
    const auto viewModel = started();
    fireAndForget(viewModel->selectCategory(QStringLiteral("food")));
    HomeCreatorFilterSelection followers;
    followers.sort = HomeCreatorSort::followers;
    followers.category = QStringLiteral("food");
    fireAndForget(viewModel->applySelection(followers));
    // Unlike a change of category, a new sort makes the revision rise to 1. The state starts empty
    // and unloaded, so no rows of the old sort appear under the new one.
    const HallOfFameState &refreshing = viewModel->state().value();
    EXPECT_TRUE(refreshing.isRefreshing);
    EXPECT_TRUE(refreshing.items.isEmpty());
    EXPECT_FALSE(refreshing.hasLoaded);
    EXPECT_EQ(refreshing.queryRevision, 1);
    // The comprehensive food answer comes first and is dropped; then the followers answer shows.
    runUntil([&] { return viewModel->state().value().hasLoaded; });
    EXPECT_EQ(viewModel->state().value().selection.sort, HomeCreatorSort::followers);
    EXPECT_EQ(hallIds(viewModel->state().value()), QList<qint64> { 8 });
    // Going back to the first food filter sends a request again, which shows that the dropped
    // answer was not kept as a cached page.
    HomeCreatorFilterSelection comprehensiveFood;
    comprehensiveFood.category = QStringLiteral("food");
    net.server.clear();
    runTask(viewModel->applySelection(comprehensiveFood));
    EXPECT_EQ(creatorQueries().size(), 1);
}

TEST_F(HallOfFameViewModelTest, PagesAppendOnlyNewCreatorsAndFailuresBecomeMessages)
{
    // Captured by reference, so the test can switch the second page between failure and success
    // without registering a new handler.
    bool failMore = false;
    answerCreators([&failMore](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2")) {
            if (failMore)
                return FakeResponse::json(500, Json::object());
            // The page repeats creator 2 from the first page and lists 3 twice. Both kinds of
            // duplicate are skipped: 1, 2 followed by 2, 3, 3, 4 gives 1, 2, 3, 4.
            return FakeResponse::envelope(
                cursorPage(Json::array({ hallCreator(2), hallCreator(3), hallCreator(3), hallCreator(4) })));
        }
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1), hallCreator(2) }), "c2"));
    });
    const auto viewModel = started();
    failMore = true;
    runTask(viewModel->loadMore());
    // A failed next page adds a message but keeps the rows and the cursor. That is why the plain
    // loadMore() below can ask for the same page again.
    EXPECT_EQ(viewModel->state().value().message, QStringLiteral("加载更多失败，请稍后重试"));
    EXPECT_EQ(hallIds(viewModel->state().value()), (QList<qint64> { 1, 2 }));

    failMore = false;
    runTask(viewModel->loadMore());
    const HallOfFameState &more = viewModel->state().value();
    EXPECT_EQ(hallIds(more), (QList<qint64> { 1, 2, 3, 4 }));
    // The second page came without a cursor, so the list is complete, and the success also removes
    // the earlier failure message.
    EXPECT_FALSE(more.hasMore);
    EXPECT_EQ(more.nextCursor, std::nullopt);
    EXPECT_EQ(more.message, std::nullopt);
    net.server.clear();
    runTask(viewModel->loadMore());
    EXPECT_TRUE(net.server.requests().isEmpty()) << "no next page without a cursor";

    // Registering the route again replaces its handler, so from here every read of creators fails.
    answerCreators([](const RecordedRequest &) { return FakeResponse::json(500, Json::object()); });
    QList<std::optional<QString>> messages;
    QObject context;
    viewModel->subscribe(&context, [&messages](const AsyncValue<HallOfFameState> &value) {
        messages.append(value.value().message);
    });
    runTask(viewModel->refresh());
    // The first recorded message is skipped. The two after it come from the refresh: one when it
    // starts and one when it fails, both while the old rows stay on screen.
    EXPECT_EQ(messages.mid(1), (QList<std::optional<QString>> { QStringLiteral("正在更新，暂显示上次结果"),
                                   QStringLiteral("加载失败，当前展示上次内容") }));
    EXPECT_EQ(hallIds(viewModel->state().value()), (QList<qint64> { 1, 2, 3, 4 }));

    runTask(viewModel->selectCategory(QStringLiteral("food")));
    // Food has no earlier rows to fall back on, so its message asks for a retry instead of saying
    // that old content is shown.
    EXPECT_EQ(viewModel->state().value().message, QStringLiteral("加载失败，请重试"));
    EXPECT_FALSE(viewModel->state().value().hasLoaded);
}

TEST_F(HallOfFameViewModelTest, ANextPageKeepsTheFollowMadeOnARowListedBefore)
{
    // The second page lists creator 1 again with the values from before the follow. If the
    // repeated row replaced the listed one, the follow would vanish from the screen.
    answerCreators([](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1, 10, false), hallCreator(5) })));
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1, 10, false) }), "c2"));
    });
    // The answer has no follower count, so the count is worked out from the row: 10 and one new
    // follow give 11.
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/1"),
        FakeResponse::envelope(Json { { "creator_id", 1 }, { "is_following", true }, { "changed", true } }));
    const auto viewModel = started();
    EXPECT_TRUE(runTask(viewModel->toggleFollowing(1)));
    runTask(viewModel->loadMore());
    const HallOfFameState &shown = viewModel->state().value();
    EXPECT_EQ(hallIds(shown), (QList<qint64> { 1, 5 }));
    EXPECT_TRUE(shown.items[0].isFollowing);
    EXPECT_EQ(shown.items[0].followerCount, 11);
}

TEST_F(HallOfFameViewModelTest, ARefreshDuringANextPageDropsThatPage)
{
    // The next page takes 300 ms while the refresh is answered at once, so the refresh has
    // finished before creator 9 arrives.
    answerCreators([](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(9) }))).withDelay(300);
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1) }), "c2"));
    });
    const auto viewModel = started();
    // The task is kept and run to its end after the refresh. Checking the state without waiting
    // for it could pass merely because the late page had not come yet.
    auto more = viewModel->loadMore();
    EXPECT_TRUE(viewModel->state().value().isLoadingMore);
    runTask(viewModel->refresh());
    runTask(std::move(more));
    const HallOfFameState &shown = viewModel->state().value();
    EXPECT_EQ(hallIds(shown), QList<qint64> { 1 });
    // The dropped page must still clear its loading flag, or the list would look busy with no
    // request open.
    EXPECT_FALSE(shown.isLoadingMore);
}

TEST_F(HallOfFameViewModelTest, FollowsAreOptimisticAndRolledBack)
{
    // Three starting points: creator 1 is followed with a count of 0, creator 2 is not followed
    // and has 41, and creator 3 is the viewer's own.
    answerCreators([](const RecordedRequest &) {
        return FakeResponse::envelope(
            cursorPage(Json::array({ hallCreator(1, 0, true), hallCreator(2, 41), hallCreator(3, 5, false, true) })));
    });
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/1"),
        FakeResponse::json(500, Json::object()));
    // The 100 ms delay keeps the first write open while the second tap is made. The count of 99
    // differs from both 41 and 42, so using it would show.
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/2"),
        FakeResponse::envelope(Json { { "creator_id", 2 }, { "is_following", true }, { "follower_count", 99 },
                                   { "changed", false } })
            .withDelay(100));
    const auto viewModel = started();

    // Unfollowing with 0 followers stays at 0; the failed write restores the creator.
    auto unfollow = viewModel->toggleFollowing(1);
    // Read before the task is run to its end, so these are the optimistic values and not the
    // server's answer.
    EXPECT_FALSE(viewModel->state().value().items[0].isFollowing);
    EXPECT_EQ(viewModel->state().value().items[0].followerCount, 0);
    EXPECT_FALSE(runTask(std::move(unfollow)));
    EXPECT_TRUE(viewModel->state().value().items[0].isFollowing);
    // A failed write publishes no event, so the coordinator's revision does not move.
    EXPECT_EQ(coordinator->state().revision, 0);

    auto follow = viewModel->toggleFollowing(2);
    EXPECT_TRUE(viewModel->state().value().items[1].isFollowing);
    // The optimistic count is 41 + 1 = 42. It falls back to 41 below, because the server reports
    // that nothing changed.
    EXPECT_EQ(viewModel->state().value().items[1].followerCount, 42);
    EXPECT_TRUE(runTask(viewModel->toggleFollowing(2))) << "a second tap joins the write";
    EXPECT_TRUE(runTask(std::move(follow)));
    // "changed" false: the count from before the tap, the answer's flag; the answer's own count is not used.
    EXPECT_TRUE(viewModel->state().value().items[1].isFollowing);
    EXPECT_EQ(viewModel->state().value().items[1].followerCount, 41);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/2")), 1);
    // The published event carries the settled count of 41, not the optimistic 42, so its
    // subscribers get the same number as this list.
    ASSERT_TRUE(coordinator->state().lastEvent);
    EXPECT_EQ(coordinator->state().lastEvent->followerCount, 41);

    EXPECT_FALSE(runTask(viewModel->toggleFollowing(3))) << "the viewer's own creator";
    // An id that is not in the list is refused in the same way as the viewer's own creator: the
    // toggle returns false.
    EXPECT_FALSE(runTask(viewModel->toggleFollowing(77)));
}

TEST_F(HallOfFameViewModelTest, FollowerCountsStayInRange)
{
    // The count moves by one only when the flag really changes, so 5 stays 5 for a creator already
    // followed. The result is held between 0 and kMaxFollowerCount.
    const struct {
        qint64 count;
        bool following;
        bool target;
        qint64 expected;
    } cases[] = {
        { 0, true, false, 0 },
        { CreatorFollowEvent::kMaxFollowerCount, false, true, CreatorFollowEvent::kMaxFollowerCount },
        { 5, false, true, 6 },
        { 5, true, true, 5 },
    };
    for (const auto &c : cases) {
        CreatorSummary creator;
        creator.followerCount = c.count;
        creator.isFollowing = c.following;
        EXPECT_EQ(HallOfFameViewModel::changedFollowerCount(creator, c.target), c.expected) << c.count;
    }
}

TEST_F(HallOfFameViewModelTest, FollowEventsNewerThanAFetchOverrideIt)
{
    // Food answers after 200 ms, so an event can be published while its fetch is open. Both
    // creators come back unfollowed with 10 followers.
    answerCreators([](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("category")) == QStringLiteral("food"))
            return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(4, 10), hallCreator(5, 10) })))
                .withDelay(200);
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1, 10) })));
    });
    const auto viewModel = started();
    QObject context;
    // The view model does not subscribe by itself here; this callback hands it each event. The
    // state may hold no event yet, hence the check.
    coordinator->subscribe(&context, [&viewModel](const CreatorFollowCoordinatorState &state) {
        if (state.lastEvent)
            viewModel->followEventArrived(*state.lastEvent);
    });
    // Applied in place to a listed creator, the count moved by one when the event has none.
    coordinator->publish(1, kHallTestSession, std::nullopt, true);
    EXPECT_TRUE(viewModel->state().value().items[0].isFollowing);
    EXPECT_EQ(viewModel->state().value().items[0].followerCount, 11);
    // An event before the fetch began is not applied to that fetch; one during it is.
    coordinator->publish(4, kHallTestSession, 50, true);
    auto loading = viewModel->selectCategory(QStringLiteral("food"));
    // This event is newer than the revision the food fetch began with, so it is laid over the
    // answer: creator 5 shows 70. Creator 4's event came earlier, so the fetched 10 stands, as the
    // server is taken to have known of that follow already.
    coordinator->publish(5, kHallTestSession, 70, true);
    coordinator->publish(9, SessionIdentity { 4, QStringLiteral("8") }, 70, true);
    runTask(std::move(loading));
    const HallOfFameState &food = viewModel->state().value();
    EXPECT_FALSE(food.items[0].isFollowing);
    EXPECT_EQ(food.items[0].followerCount, 10);
    EXPECT_TRUE(food.items[1].isFollowing);
    EXPECT_EQ(food.items[1].followerCount, 70);
}

TEST_F(HallOfFameViewModelTest, ASessionChangeEndsTheHall)
{
    // The 150 ms delay keeps the request open, so that sessionChanged() arrives in the middle of a
    // load in both parts.
    answerCreators([](const RecordedRequest &) {
        return FakeResponse::envelope(cursorPage(Json::array({ hallCreator(1) }))).withDelay(150);
    });
    {
        // Built by hand because started() would wait for the first load, which has to be open when
        // the session changes.
        auto viewModel = std::make_shared<HallOfFameViewModel>(std::nullopt, kHallTestSession,
            HallOfFameViewModel::Dependencies { repository, [this] { return coordinator; } });
        auto first = viewModel->start();
        viewModel->sessionChanged(SessionIdentity { 4, QStringLiteral("8") });
        runTask(std::move(first));
        // No rows had loaded, so there is no state to empty and the view model ends in an error
        // instead.
        ASSERT_TRUE(viewModel->state().hasError());
        EXPECT_EQ(viewModel->state().errorMessage(), QStringLiteral("Hall of fame session changed"));
    }
    const auto viewModel = started();
    auto refreshing = viewModel->refresh();
    viewModel->sessionChanged(SessionIdentity { 4, QStringLiteral("8") });
    runTask(std::move(refreshing));
    // A hall that had loaded keeps a value, but an emptied one with a higher revision. The answer
    // to the open refresh must not put the old account's rows back.
    const HallOfFameState &shown = viewModel->state().value();
    EXPECT_TRUE(shown.items.isEmpty());
    EXPECT_FALSE(shown.hasLoaded);
    EXPECT_EQ(shown.queryRevision, 1);
    // The cached pages go as well, and a toggle is refused, since both belong to the account that
    // has left.
    EXPECT_FALSE(viewModel->pageFor(std::nullopt));
    EXPECT_FALSE(runTask(viewModel->toggleFollowing(1)));
}

} // namespace
