/*
 * Tests the providers around the discover page: which view model belongs to which session, and
 * which changes on the entity bus cause data to be read again. Real network repositories run
 * against a fake server, so a reload shows up as one more recorded request, or as a different
 * notifier instance coming out of the container. Tests change the session or publish on the bus,
 * wait for the effect, and compare request counts and instances. Changes without an effect are
 * checked as closely as those with one.
 */
#include "api/client/network_client_fixture.h"
#include "api/community/community_repository_providers.h"
#include "api/community/community_summary.h"
#include "api/community/network_community_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "api/feed/network_feed_repository.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/community/community_content_change.h"
#include "stores/community/community_membership_change.h"
#include "support/run_task.h"
#include "viewmodels/community/community_providers.h"
#include "viewmodels/discover/discover_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class DiscoverProvidersTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // One client serves both repositories. It is declared between the fixture that makes it and
    // the container whose initialiser uses it, and that order has to stay.
    std::shared_ptr<NetworkClient> client = f.client();
    ProviderContainer container { {
        feedRepositoryProvider.overrideWithValue(std::make_shared<NetworkFeedRepository>(client)),
        communityRepositoryProvider.overrideWithValue(std::make_shared<NetworkCommunityRepository>(client)),
    } };

    // Both tokens are derived from the user id, so signing in as another user changes the tokens
    // together with the account.
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, std::nullopt, QStringLiteral("r-") + userId,
                { .persist = false, .userId = userId });
    }
};

TEST_F(DiscoverProvidersTest, AMembershipAnswerForAnEarlierAccountIsDropped)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/communities"),
        FakeResponse::envelope(Json { { "items", Json::array() } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } } }) } }));
    // The delay leaves the join unanswered while the test switches accounts.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", true } }).withDelay(300));
    // The subscription is held to the end of the test, so the view model has a listener
    // throughout, also across the change of session.
    const auto keep = container.listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    signIn(QStringLiteral(" 7 "));
    EXPECT_EQ(container.read(discoverSessionKeyProvider).userId, QStringLiteral(" 7 ")) << "kept untrimmed";

    const auto first = container.read(discoverViewModelProvider.notifier());
    // Community 1 has to be in the loaded list before it can be toggled.
    runTask(first->selectTab(2));
    // Started but not awaited: the request is on its way when the session changes below.
    QCoro::Task<void> joining = first->toggleCommunityMembership(1);

    signIn(QStringLiteral("8"));
    // The new session gets its own view model. The first one stays alive through the pointer held
    // above, so its state can still be examined after the late answer.
    const auto second = container.read(discoverViewModelProvider.notifier());
    ASSERT_NE(first, second);
    EXPECT_EQ(second->state().selectedTab, 0);
    runTask(std::move(joining));
    // Shows that the join really went out, so what was dropped is the answer and not the request.
    ASSERT_EQ(f.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership")), 1);
    const DiscoverTabState stale = first->state().tab(2);
    EXPECT_FALSE(stale.communities[0].viewer.isJoined) << "the answer reached nobody";
    EXPECT_TRUE(stale.joinedCommunities.isEmpty());
    EXPECT_TRUE(second->state().tab(2).communities.isEmpty());
    // Runs what is still queued before the locals and the fixture are destroyed.
    drainEvents();
}

TEST_F(DiscoverProvidersTest, AJoinOrLeaveOnTheCommunitiesTabTellsTheBusWithoutReloadingTheTab)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/communities"),
        FakeResponse::envelope(Json { { "items", Json::array() } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } } }) } }));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", true } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", false } }));
    const auto keep = container.listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    signIn(QStringLiteral("7"));
    const auto discover = container.read(discoverViewModelProvider.notifier());
    runTask(discover->selectTab(2));
    QList<EntityChange> told;
    // Declared after the list, so it is destroyed first, while the list the handler appends to
    // still exists.
    QObject scope;
    // Keeps membership changes only, so other kinds of change on the bus do not upset the counts
    // below.
    container.read(entityChangeBusProvider)->subscribe(&scope, [&told](const EntityChange &change) {
        if (CommunityMembershipChange::matches(change))
            told.append(change);
    });

    // The direction follows the current membership: community 1 arrives as not joined, so this
    // toggle sends the PUT and the next one the DELETE.
    runTask(discover->toggleCommunityMembership(1));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].id, QStringLiteral("1"));
    EXPECT_TRUE(told[0].payload.toBool());
    EXPECT_EQ(discover->state().tab(2).joinedCommunities.size(), 1);

    runTask(discover->toggleCommunityMembership(1));
    ASSERT_EQ(told.size(), 2);
    EXPECT_FALSE(told[1].payload.toBool());
    EXPECT_TRUE(discover->state().tab(2).joinedCommunities.isEmpty());
    // The same instance means the provider was not rebuilt. The single read of the community list
    // below confirms it from the server's side.
    EXPECT_EQ(container.read(discoverViewModelProvider.notifier()), discover) << "the tab's own change keeps it";
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/communities")), 1);

    // The same change from elsewhere still reads the lists again.
    CommunityMembershipChange::publish(*container.read(entityChangeBusProvider), 1, true);
    // A change published from outside the tab has no such exemption: the provider now yields
    // another instance, although the community is the same one.
    EXPECT_NE(container.read(discoverViewModelProvider.notifier()), discover);
    drainEvents();
}

TEST_F(DiscoverProvidersTest, CommunityFamiliesReadOneCommunityAndItsLatestPosts)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5"),
        FakeResponse::envelope(Json { { "id", 5 }, { "name", "读书会" } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5/posts"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 11 } } }) }, { "has_more", true },
            { "next_cursor", "p2" }, { "comment_presentation", "v2" } }));
    // The outer optional is empty until a listener has been called, and the value inside can still
    // be loading. The wait below therefore checks both levels for both families.
    std::optional<AsyncValue<CommunitySummary>> detail;
    std::optional<AsyncValue<CursorPage<FeedPost>>> posts;
    const auto detailWatch = container.listen(
        communityDetailProvider(5), [&](const AsyncValue<CommunitySummary> &value) { detail = value; }, true);
    const auto postsWatch = container.listen(
        communityPostsProvider(5), [&](const AsyncValue<CursorPage<FeedPost>> &value) { posts = value; }, true);
    runUntil([&] { return detail && detail->hasValue() && posts && posts->hasValue(); });
    EXPECT_EQ(detail->value().name, QStringLiteral("读书会"));
    ASSERT_EQ(posts->value().items.size(), 1);
    EXPECT_EQ(posts->value().items[0].id, 11);
    EXPECT_EQ(posts->value().nextCursor, QStringLiteral("p2"));
    // Looks at the raw query, so the sort, the comment presentation and their order are all fixed
    // by this text.
    for (const RecordedRequest &request : f.server.requests()) {
        if (request.path == QStringLiteral("/api/v1/communities/5/posts"))
            EXPECT_EQ(request.rawQuery, QStringLiteral("sort=latest&comment_presentation=v2"));
    }
}

// A post taken out that the community's first page shows reads the page again; another post changes nothing.
TEST_F(DiscoverProvidersTest, APostRemovedFromTheCommunitysPageReadsThePageAgain)
{
    const QString path = QStringLiteral("/api/v1/communities/5/posts");
    f.server.on(QStringLiteral("GET"), path,
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 11 } } }) }, { "has_more", false },
            { "comment_presentation", "v2" } }));
    const auto watch = container.listen(communityPostsProvider(5), [](const AsyncValue<CursorPage<FeedPost>> &) {});
    // A value can be present while a new read is under way, so having one is not enough to call
    // the page settled.
    const auto loaded = [&] {
        const AsyncValue<CursorPage<FeedPost>> value = container.read(communityPostsProvider(5));
        return value.hasValue() && !value.isLoading();
    };
    runUntil(loaded);
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);

    // Each of these two misses one condition: post 12 is removed but not on the page, and post 11
    // is on the page but only liked.
    bus.publish(EntityChange { EntityChange::kPost, QStringLiteral("12"), EntityChange::kRemoved, {} });
    bus.publish(EntityChange { EntityChange::kPost, QStringLiteral("11"), EntityChange::kLiked, true });
    // Gives a reload the chance to start before the count is taken; without this the count of 1
    // would prove little.
    drainEvents();
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), path), 1);

    // Meets both conditions, so a second read must follow. The wait asks for the second request
    // and for the settled value, since the old value alone would satisfy the latter too early.
    bus.publish(EntityChange { EntityChange::kPost, QStringLiteral("11"), EntityChange::kRemoved, {} });
    runUntil([&] { return f.server.requestCount(QStringLiteral("GET"), path) == 2 && loaded(); });
}

// A post published into a community and a change its governance made both read that community again, and no
// other; the governance's change reads the discover lists again too.
TEST_F(DiscoverProvidersTest, APostPublishedIntoACommunityOrItsGovernanceChangeReloadsThatCommunityAlone)
{
    // Community 6 is the one changed below, and 5 is the bystander whose count must not move.
    for (const int id : { 5, 6 }) {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/%1/posts").arg(id),
            FakeResponse::envelope(
                Json { { "items", Json::array() }, { "has_more", false }, { "comment_presentation", "v2" } }));
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/%1").arg(id),
            FakeResponse::envelope(Json { { "id", id }, { "name", "读书会" } }));
    }
    const auto reads = [this](const QString &path) { return f.server.requestCount(QStringLiteral("GET"), path); };
    // Holds listeners on the posts of both communities, on the detail of 6 and on the discover
    // page for the whole test. The detail of 5 is not watched, so 5 is judged by its posts alone.
    const auto five = container.listen(communityPostsProvider(5), [](const AsyncValue<CursorPage<FeedPost>> &) {});
    const auto six = container.listen(communityPostsProvider(6), [](const AsyncValue<CursorPage<FeedPost>> &) {});
    const auto sixDetail = container.listen(communityDetailProvider(6), [](const AsyncValue<CommunitySummary> &) {});
    const auto discover = container.listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    const auto settled = [&] {
        return container.read(communityPostsProvider(5)).hasValue()
            && container.read(communityPostsProvider(6)).hasValue()
            && container.read(communityDetailProvider(6)).hasValue();
    };
    runUntil(settled);

    EntityChangeBus &bus = *container.read(entityChangeBusProvider);
    // Both changes concern community 6 and should reload its posts and its detail. They differ in
    // whether the discover view model is replaced as well.
    const struct {
        const char *name;
        EntityChange change;
        bool discoverReloads;
    } cases[] = {
        { "a post published",
            EntityChange { CommunityMembershipChange::kCommunity, QStringLiteral("6"), EntityChange::kUpdated, {} },
            false },
        { "the governance's change", CommunityContentChange::of(6), true },
    };
    // Counts are cumulative over the cases: the first load makes 1, the first case raises it to 2
    // and the second to 3.
    int round = 1;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ++round;
        // Taken afresh in each round, because a case that replaces the view model would leave an
        // older pointer out of date.
        const auto before = container.read(discoverViewModelProvider.notifier());
        bus.publish(row.change);
        runUntil([&] {
            return reads(QStringLiteral("/api/v1/communities/6/posts")) == round
                && reads(QStringLiteral("/api/v1/communities/6")) == round && settled();
        });
        // Remains at the single read of the first load through both rounds.
        EXPECT_EQ(reads(QStringLiteral("/api/v1/communities/5/posts")), 1);
        EXPECT_EQ(container.read(discoverViewModelProvider.notifier()) != before, row.discoverReloads);
    }
}

} // namespace
