/*
 * Checks the provider wiring of the hall list, its summaries and their clock in a real container
 * on a fake server. Reading a provider builds the object, starts the list's first load and
 * connects it to the follow coordinator. Provider keys include the session identity, so after
 * switchAccount() objects of the old account stop working and the new account needs its own.
 */
#include "viewmodels/hall/hall_of_fame_providers.h"
#include "viewmodels/hall/hall_summary_providers.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/creator/hall_summary_repository_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_follow_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class HallProvidersTest : public testing::Test {
protected:
    // Reads the current identity on every call. A key made before switchAccount() keeps the old
    // one, which the tests rely on.
    [[nodiscard]] SessionIdentity identity() { return container.read(sessionIdentityProvider); }

    // Replaces user 7 with user 8 in the session store, so the identity changes for everything
    // that reads it from the container.
    void switchAccount()
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
                { .persist = false, .userId = QStringLiteral("8") });
    }

    testsupport::NetworkClientFixture net;
    testsupport::FakeClock clock;
    // The overrides use net.client() and the address of the clock, so both must be declared above
    // the container. They are also destroyed after it.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(net.client()), hallClockProvider.overrideWithValue(&clock) } };
};

TEST_F(HallProvidersTest, TheHallLoadsOnFirstUseAndTakesFollowEventsOfItsSession)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 4 }, { "follower_count", 3 } } }) },
            { "has_more", false } }));
    const HallOfFameProviderKey key { QStringLiteral(" food "), identity() };
    const auto viewModel = container.read(hallOfFameViewModelProvider(key).notifier());
    // The test makes no call to start(): reading the provider has begun the load, and this only
    // waits for it.
    testsupport::runUntil([&] { return viewModel->state().hasValue(); });
    EXPECT_EQ(net.server.requests().front().rawQuery, QStringLiteral("category=food&sort=comprehensive"));

    // Published at the coordinator alone; the row changes because the providers pass the event on
    // to the hall.
    container.read(creatorFollowCoordinatorProvider.notifier())->publish(4, identity(), 9, true);
    EXPECT_TRUE(viewModel->state().value().items.front().isFollowing);
    EXPECT_EQ(viewModel->state().value().items.front().followerCount, 9);

    // A new account retires this hall: its list empties and nothing of it answers any more.
    switchAccount();
    EXPECT_FALSE(viewModel->pageFor(std::nullopt));
    EXPECT_FALSE(testsupport::runTask(viewModel->toggleFollowing(4)));
    // The key still names the old identity, so the rebuilt view model reports an error instead of
    // loading the new account's data under it.
    const auto rebuilt = container.read(hallOfFameViewModelProvider(key).notifier());
    EXPECT_TRUE(rebuilt->state().hasError());
    // Lets queued work run first, so a request sent by mistake would be counted below.
    testsupport::drainEvents();
    EXPECT_EQ(net.server.requests().size(), 1) << "no read of the new account under the old key";
}

TEST_F(HallProvidersTest, SummaryRepositoriesBelongToOneSessionIdentity)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"),
        FakeResponse::json(404, Json::object()));
    // The repository remembers a 404 for as long as it lives: the fetch for creator 2 returns
    // empty without a request. Binding it to one identity keeps that memory from reaching the next
    // account.
    const auto first = container.read(hallSummaryRepositoryProvider);
    EXPECT_TRUE(testsupport::runTask(first->fetch({ 1 }, false)).isEmpty());
    EXPECT_TRUE(testsupport::runTask(first->fetch({ 2 }, false)).isEmpty());
    EXPECT_EQ(net.server.requests().size(), 1) << "a 404 switches the endpoint off";

    switchAccount();
    // The old repository stays off after the switch, even for an id it has not asked for.
    EXPECT_TRUE(testsupport::runTask(first->fetch({ 3 }, false)).isEmpty());
    EXPECT_EQ(net.server.requests().size(), 1);
    const auto second = container.read(hallSummaryRepositoryProvider);
    EXPECT_NE(second, first);
    EXPECT_TRUE(testsupport::runTask(second->fetch({ 3 }, false)).isEmpty());
    EXPECT_EQ(net.server.requests().size(), 2) << "the new identity asks again";
}

TEST_F(HallProvidersTest, ASummaryViewModelTimesLabelsOnTheHallClock)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "creator_id", 1 },
            { "recent_login", Json { { "bucket", "within_30m" }, { "valid_for_seconds", 20 } } } } }) } }));
    const HallSummaryKey key { QStringLiteral("hall:0:null:0"), identity() };
    const auto viewModel = container.read(hallSummaryViewModelProvider(key).notifier());
    const auto keep = container.listen(hallSummaryViewModelProvider(key), [](const HallCardMap &) {});
    testsupport::runTask(viewModel->visible({ 1 }, true));
    EXPECT_EQ(viewModel->state().value(1).summary.recentLoginLabel, QStringLiteral("30分钟内登录"));
    // The label is valid for 20 seconds and is gone at exactly 20, not only after it. The fake
    // clock reaches the view model through hallClockProvider.
    clock.advance(20s);
    EXPECT_FALSE(viewModel->state().value(1).summary.recentLoginLabel);
}

} // namespace
