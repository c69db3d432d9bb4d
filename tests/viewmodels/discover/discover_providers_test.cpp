#include "api/client/network_client_fixture.h"
#include "api/community/community_repository_providers.h"
#include "api/community/community_summary.h"
#include "api/community/network_community_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "api/feed/network_feed_repository.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/changes/entity_change_bus.h"
#include "stores/changes/entity_change_providers.h"
#include "stores/community/community_membership_change.h"
#include "support/run_task.h"
#include "viewmodels/discover/discover_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class DiscoverProvidersTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    ProviderContainer container { {
        feedRepositoryProvider.overrideWithValue(std::make_shared<NetworkFeedRepository>(client)),
        communityRepositoryProvider.overrideWithValue(std::make_shared<NetworkCommunityRepository>(client)),
    } };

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
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", true } }).withDelay(300));
    const auto keep = container.listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    signIn(QStringLiteral(" 7 "));
    EXPECT_EQ(container.read(discoverSessionKeyProvider).userId, QStringLiteral(" 7 ")) << "kept untrimmed";

    const auto first = container.read(discoverViewModelProvider.notifier());
    runTask(first->selectTab(2));
    QCoro::Task<void> joining = first->toggleCommunityMembership(1);

    signIn(QStringLiteral("8"));
    const auto second = container.read(discoverViewModelProvider.notifier());
    ASSERT_NE(first, second);
    EXPECT_EQ(second->state().selectedTab, 0);
    runTask(std::move(joining));
    ASSERT_EQ(f.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership")), 1);
    const DiscoverTabState stale = first->state().tab(2);
    EXPECT_FALSE(stale.communities[0].viewer.isJoined) << "the answer reached nobody";
    EXPECT_TRUE(stale.joinedCommunities.isEmpty());
    EXPECT_TRUE(second->state().tab(2).communities.isEmpty());
    drainEvents();
}

TEST_F(DiscoverProvidersTest, CommunityFamiliesReadOneCommunityAndItsLatestPosts)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5"),
        FakeResponse::envelope(Json { { "id", 5 }, { "name", "读书会" } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5/posts"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 11 } } }) }, { "has_more", true },
            { "next_cursor", "p2" }, { "comment_presentation", "v2" } }));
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
    for (const RecordedRequest &request : f.server.requests()) {
        if (request.path == QStringLiteral("/api/v1/communities/5/posts"))
            EXPECT_EQ(request.rawQuery, QStringLiteral("sort=latest&comment_presentation=v2"));
    }
}

TEST_F(DiscoverProvidersTest, APostPublishedIntoACommunityReloadsThatCommunityAlone)
{
    for (const int id : { 5, 6 }) {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/%1/posts").arg(id),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "comment_presentation", "v2" } }));
    }
    const auto reads = [this](int id) {
        return f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/%1/posts").arg(id));
    };
    const auto five = container.listen(communityPostsProvider(5), [](const AsyncValue<CursorPage<FeedPost>> &) {});
    const auto six = container.listen(communityPostsProvider(6), [](const AsyncValue<CursorPage<FeedPost>> &) {});
    runUntil([&] { return container.read(communityPostsProvider(5)).hasValue() && container.read(communityPostsProvider(6)).hasValue(); });

    EntityChangeBus &bus = *container.read(entityChangeBusProvider);
    bus.publish(EntityChange { CommunityMembershipChange::kCommunity, QStringLiteral("6"), EntityChange::kUpdated, {} });
    runUntil([&] { return reads(6) == 2 && container.read(communityPostsProvider(6)).hasValue(); });
    EXPECT_EQ(reads(5), 1);
}

} // namespace
