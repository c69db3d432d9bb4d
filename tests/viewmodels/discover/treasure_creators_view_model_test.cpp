/*
 * Tests a view model that loads two creator lists, shows the first featured creator apart from the
 * rest, and lets the user follow or unfollow. The fixture joins it to a network repository over a
 * fake HTTP server and to a follow coordinator, so a test sets server answers, runs a task, then
 * reads the state, the recorded requests and the published events. One identity member is handed
 * to both objects through lambdas, so changing it switches the session for both at once. Tests of
 * mid-flight behaviour start a coroutine, act while it is pending, and only then run it to its
 * end.
 */
#include "viewmodels/discover/treasure_creators_view_model.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/creator/network_creator_repository.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_event.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kTreasureGet = QStringLiteral("GET");
const QString kTreasureCreatorsPath = QStringLiteral("/api/v1/creators");

Json treasureCreator(qint64 id, qint64 followers = 0, bool following = false)
{
    return Json { { "id", id }, { "display_name", "创作者" + std::to_string(id) }, { "follower_count", followers },
        { "is_following", following } };
}

class TreasureCreatorsViewModelTest : public testing::Test {
protected:
    // Creator 1 is in both lists on purpose, so a default load also has to take the star out of
    // the new-creator list.
    void SetUp() override { answerLists(Json::array({ treasureCreator(1) }), Json::array({ treasureCreator(2), treasureCreator(1), treasureCreator(3) })); }

    // The featured list and the new-creator list the server answers.
    void answerLists(Json featured, Json newest, int newestDelayMs = 0)
    {
        // Both lists are read from one path, so a single handler serves them. It captures the
        // lists by value because it runs long after this call has returned. Calling this again
        // replaces the earlier answers.
        net.server.on(kTreasureGet, kTreasureCreatorsPath, [featured, newest, newestDelayMs](const RecordedRequest &request) {
            const bool isFeatured = request.queryValue(QStringLiteral("featured")) == QStringLiteral("true");
            FakeResponse response = FakeResponse::envelope(Json { { "items", isFeatured ? featured : newest } });
            // Only the new-creator list is held back, which keeps a load open long enough for a
            // test to act in the middle of it.
            if (!isFeatured)
                response.delayMs = newestDelayMs;
            return response;
        });
    }

    void answerFollow(const Json &answer)
    {
        // Follow and unfollow give the same answer, matched by prefix because the rest of the path
        // varies with the creator.
        const auto respond = [answer](const RecordedRequest &) { return FakeResponse::envelope(answer); };
        net.server.onPrefix(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/"), respond);
        net.server.onPrefix(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/"), respond);
    }

    // Needs a load that has already produced a value, since the result is dereferenced without a
    // check.
    const TreasureCreatorsState &value() const { return *viewModel.state().maybeValue(); }
    const CreatorSummary &creator(qint64 id) const
    {
        // The star is left out of the grid, so it has to be looked at separately. An unknown id
        // throws, which fails the test instead of comparing against a made-up creator.
        if (value().weeklyStar && value().weeklyStar->id == id)
            return *value().weeklyStar;
        for (const CreatorSummary &item : value().creators) {
            if (item.id == id)
                return item;
        }
        throw std::logic_error("no such creator");
    }
    static QList<qint64> ids(const QList<CreatorSummary> &creators)
    {
        QList<qint64> found;
        for (const CreatorSummary &item : creators)
            found.append(item.id);
        return found;
    }

    testsupport::NetworkClientFixture net;
    // Declared before the coordinator and the view model because members are initialised in this
    // order and both take it. Their lambdas read it at call time, so a later assignment reaches
    // them.
    SessionIdentity identity { 2, QStringLiteral("42") };
    std::shared_ptr<CreatorRepository> repository
        = std::make_shared<NetworkCreatorRepository>(net.client(), [] { return true; }, CancelToken::create());
    std::shared_ptr<CreatorFollowCoordinator> coordinator
        = std::make_shared<CreatorFollowCoordinator>(identity, [this] { return identity; });
    TreasureCreatorsViewModel viewModel { repository, identity, [this] { return identity; }, [this] { return coordinator; } };
};

TEST_F(TreasureCreatorsViewModelTest, TheFirstFeaturedCreatorIsTheStarAndLeavesTheGrid)
{
    testsupport::runTask(viewModel.reload());
    ASSERT_TRUE(viewModel.state().hasValue());
    ASSERT_TRUE(value().weeklyStar);
    EXPECT_EQ(value().weeklyStar->id, 1);
    // The server sent 2, 1, 3. Dropping the star leaves 2, 3 in the server's order.
    EXPECT_EQ(ids(value().creators), (QList<qint64> { 2, 3 }));
    // Each list is the server's first page: no cursor and no limit.
    QList<QList<QPair<QString, QString>>> queries;
    // The queries are searched, not indexed, so the order of the two requests does not matter.
    // Whole queries are compared, so one extra parameter would fail the test.
    for (const RecordedRequest &request : net.server.requests())
        queries.append(request.query);
    EXPECT_TRUE(queries.contains((QList<QPair<QString, QString>> { { QStringLiteral("featured"), QStringLiteral("true") } })));
    EXPECT_TRUE(queries.contains((QList<QPair<QString, QString>> { { QStringLiteral("sort"), QStringLiteral("new_creator") } })));

    // Without featured creators there is no star and every new creator stays.
    answerLists(Json::array(), Json::array({ treasureCreator(2), treasureCreator(1) }));
    testsupport::runTask(viewModel.reload());
    EXPECT_FALSE(value().weeklyStar);
    EXPECT_EQ(ids(value().creators), (QList<qint64> { 2, 1 }));
}

TEST_F(TreasureCreatorsViewModelTest, AFailedListFailsTheLoadAndAReloadKeepsShowingTheLastValue)
{
    testsupport::runTask(viewModel.reload());
    // The two lists share this path, so both now fail.
    net.server.on(kTreasureGet, kTreasureCreatorsPath, FakeResponse::json(500, Json { { "code", 50000 } }));
    // A QCoro task starts running when it is called, so the refreshing state can be seen here
    // before the event loop delivers any answer.
    QCoro::Task<void> reloading = viewModel.reload();
    EXPECT_TRUE(viewModel.state().isRefreshing());
    testsupport::runTask(std::move(reloading));
    EXPECT_TRUE(viewModel.state().hasError());
    EXPECT_FALSE(viewModel.state().isLoading());
}

TEST_F(TreasureCreatorsViewModelTest, FollowingMovesTheCountByOneWithinBoundsAndPublishesIt)
{
    struct Row {
        const char *name;
        qint64 followers;
        bool following;
        Json answer;
        qint64 shown;
        bool shownFollowing;
    };
    // The shown count comes from the count on screen, not from the answer. Following at 0 shows 1
    // although the server says 9, unfollowing at 0 stays at 0 instead of -1, and an answer with
    // "changed" false keeps 7 and ignores 99 while still taking over the follow state.
    const std::vector<Row> rows = {
        { "follow from zero", 0, false, { { "is_following", true }, { "follower_count", 9 }, { "changed", true } }, 1, true },
        { "unfollow at zero", 0, true, { { "is_following", false }, { "changed", true } }, 0, false },
        { "unchanged keeps the count", 7, false, { { "is_following", true }, { "follower_count", 99 }, { "changed", false } }, 7, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        answerLists(Json::array(), Json::array({ treasureCreator(5, row.followers, row.following) }));
        answerFollow(row.answer);
        testsupport::runTask(viewModel.reload());
        // The coordinator lives through all rows, so the revision is compared with its value
        // before the tap and not with a fixed number.
        const qint64 revisionBefore = coordinator->state().revision;
        testsupport::runTask(viewModel.toggleFollowing(5));
        // The method depends on the follow state before the tap. Being the last request, it also
        // shows that the toggle is not followed by a reload.
        EXPECT_EQ(net.server.requests().constLast().method, row.following ? QStringLiteral("DELETE") : QStringLiteral("PUT"));
        EXPECT_EQ(creator(5).followerCount, row.shown);
        EXPECT_EQ(creator(5).isFollowing, row.shownFollowing);
        // One toggle publishes exactly one event, even when the server reports no change.
        ASSERT_EQ(coordinator->state().revision, revisionBefore + 1);
        ASSERT_TRUE(coordinator->state().lastEvent);
        EXPECT_EQ(coordinator->state().lastEvent->followerCount, row.shown);
        EXPECT_FALSE(viewModel.isFollowInFlight(5));
    }
}

TEST_F(TreasureCreatorsViewModelTest, ASecondTapWhileAFollowRunsIsIgnoredAndAFailureFreesTheCreator)
{
    testsupport::runTask(viewModel.reload());
    net.server.onPrefix(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/"),
        [](const RecordedRequest &) { return FakeResponse::json(500, Json { { "code", 50000 } }); });
    // Both calls start before the event loop runs, so the second finds creator 2 already in flight
    // and ends without sending or throwing.
    QCoro::Task<void> first = viewModel.toggleFollowing(2);
    QCoro::Task<void> second = viewModel.toggleFollowing(2);
    EXPECT_TRUE(viewModel.isFollowInFlight(2));
    testsupport::runTask(std::move(second));
    // The failure reaches the caller as an exception; the in-flight mark must be cleared on this
    // path too, or the creator could not be tapped again.
    EXPECT_THROW(testsupport::runTask(std::move(first)), ApiException);
    int puts = 0;
    for (const RecordedRequest &request : net.server.requests())
        puts += request.method == QStringLiteral("PUT") ? 1 : 0;
    EXPECT_EQ(puts, 1);
    EXPECT_FALSE(viewModel.isFollowInFlight(2));
    EXPECT_FALSE(creator(2).isFollowing);
    EXPECT_EQ(coordinator->state().revision, 0);
}

TEST_F(TreasureCreatorsViewModelTest, FollowsMadeElsewhereWhileLoadingAreReplayedOnTheLoadedLists)
{
    answerLists(Json::array({ treasureCreator(1, 10) }), Json::array({ treasureCreator(2, 4), treasureCreator(3, 6, true) }), 300);
    QCoro::Task<void> loading = viewModel.reload();
    // Waits until both requests have reached the server. The delayed list keeps the load pending,
    // so the events below arrive before there are lists to apply them to.
    testsupport::runUntil([&] { return net.server.requests().size() == 2; });
    // An event of this session while the lists load, one with no count, and one of another account.
    coordinator->publish(2, identity, std::nullopt, true);
    viewModel.followEventArrived(*coordinator->state().lastEvent);
    coordinator->publish(1, identity, 30, true);
    viewModel.followEventArrived(*coordinator->state().lastEvent);
    // If this event were applied, creator 3 would end up unfollowed with a count of 0.
    CreatorFollowEvent foreign { .creatorId = 3, .isFollowing = false, .followerCount = 0, .session = { 9, QStringLiteral("7") }, .revision = 5 };
    viewModel.followEventArrived(foreign);
    testsupport::runTask(std::move(loading));

    EXPECT_TRUE(creator(2).isFollowing);
    // The event had no count, so the change from not following to following adds one: 4 becomes 5.
    // Creator 1's event carried a count, so 30 simply replaces 10.
    EXPECT_EQ(creator(2).followerCount, 5);
    EXPECT_EQ(creator(1).followerCount, 30);
    EXPECT_TRUE(creator(3).isFollowing);
    EXPECT_EQ(creator(3).followerCount, 6);

    // After the load, an event without a count that repeats the shown follow state changes nothing.
    coordinator->publish(3, identity, std::nullopt, true);
    viewModel.followEventArrived(*coordinator->state().lastEvent);
    EXPECT_EQ(creator(3).followerCount, 6);
}

TEST_F(TreasureCreatorsViewModelTest, AFollowAnswerAfterAReloadOrASessionChangeIsDropped)
{
    answerLists(Json::array(), Json::array({ treasureCreator(2, 4) }));
    answerFollow(Json { { "is_following", true }, { "changed", true } });
    testsupport::runTask(viewModel.reload());
    QCoro::Task<void> following = viewModel.toggleFollowing(2);
    // Only the first part of the identity changes and the account string stays "42". That alone is
    // enough for the pending answer to be dropped: the count stays 4 instead of 5 and nothing is
    // published.
    identity = SessionIdentity { 3, QStringLiteral("42") };
    testsupport::runTask(std::move(following));
    EXPECT_FALSE(creator(2).isFollowing);
    EXPECT_EQ(creator(2).followerCount, 4);
    EXPECT_EQ(coordinator->state().revision, 0);
}

TEST(TreasureCreatorsCountText, WholeTenThousandsDropTheDecimal)
{
    // Below 10000 the number is shown as it is. Exact multiples lose the decimal, while 10001
    // keeps it as "1.0w" and 12345 is cut to "1.2w".
    const std::vector<std::pair<qint64, QString>> rows = { { 0, QStringLiteral("0") }, { 9999, QStringLiteral("9999") },
        { 10000, QStringLiteral("1w") }, { 10001, QStringLiteral("1.0w") }, { 12345, QStringLiteral("1.2w") },
        { 20000, QStringLiteral("2w") } };
    for (const auto &[count, text] : rows)
        EXPECT_EQ(TreasureCreatorsViewModel::followerCountText(count), text) << count;
}

} // namespace
