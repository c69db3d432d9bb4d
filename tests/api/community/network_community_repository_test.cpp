#include "api/community/network_community_repository.h"

#include "api/client/network_client_fixture.h"
#include "api/community/community_summary.h"
#include "api/feed/feed_post.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

using CommunityQueryPairs = QList<QPair<QString, QString>>;

class NetworkCommunityRepositoryTest : public testing::Test {
protected:
    const RecordedRequest &lastRequest() const { return net.server.requests().constLast(); }

    testsupport::NetworkClientFixture net;
};

TEST_F(NetworkCommunityRepositoryTest, ListsSendTheirQueryKeysOnlyWhenGiven)
{
    const FakeResponse page = FakeResponse::envelope(
        { { "items", Json::array({ { { "id", 5 }, { "name", "猫咪俱乐部" } } }) }, { "has_more", false } });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities"), page);
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/communities"), page);
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/5/posts"),
        FakeResponse::envelope({ { "items", Json::array({ { { "id", 8 } } }) }, { "comment_presentation", "v2" } }));
    NetworkCommunityRepository communities(net.client());

    const CursorPage<CommunitySummary> all = testsupport::runTask(communities.fetchCommunities(std::nullopt, QString()));
    EXPECT_TRUE(lastRequest().query.isEmpty());
    ASSERT_EQ(all.items.size(), 1);
    EXPECT_EQ(all.items[0].name, QStringLiteral("猫咪俱乐部"));
    (void)testsupport::runTask(communities.fetchCommunities(5, QStringLiteral("c1")));
    EXPECT_EQ(lastRequest().query,
        (CommunityQueryPairs { { QStringLiteral("creatorId"), QStringLiteral("5") }, { QStringLiteral("cursor"), QStringLiteral("c1") } }));

    (void)testsupport::runTask(communities.fetchMyCommunities(QStringLiteral("joined"), QString()));
    EXPECT_EQ(lastRequest().query, (CommunityQueryPairs { { QStringLiteral("scope"), QStringLiteral("joined") } }));
    (void)testsupport::runTask(communities.fetchMyCommunities(QStringLiteral("created"), QStringLiteral("c2")));
    EXPECT_EQ(lastRequest().query,
        (CommunityQueryPairs { { QStringLiteral("scope"), QStringLiteral("created") }, { QStringLiteral("cursor"), QStringLiteral("c2") } }));

    // The client adds the comment presentation to community post lists.
    const QPair<QString, QString> presentation { QStringLiteral("comment_presentation"), QStringLiteral("v2") };
    EXPECT_EQ(testsupport::runTask(communities.fetchCommunityPosts(5, QString(), std::nullopt)).items.size(), 1);
    EXPECT_EQ(lastRequest().query, (CommunityQueryPairs { { QStringLiteral("sort"), QStringLiteral("latest") }, presentation }));
    (void)testsupport::runTask(communities.fetchCommunityPosts(5, QStringLiteral("hot"), QStringLiteral("p2")));
    EXPECT_EQ(lastRequest().query,
        (CommunityQueryPairs { { QStringLiteral("sort"), QStringLiteral("hot") }, { QStringLiteral("cursor"), QStringLiteral("p2") },
            presentation }));
}

TEST_F(NetworkCommunityRepositoryTest, TheCoverChangeSendsTheQuotedVersionAndTheTrimmedAsset)
{
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/communities/5"),
        FakeResponse::envelope({ { "id", 5 }, { "cover_url", "https://img.example/c.png" }, { "version", 8 } }));
    NetworkCommunityRepository communities(net.client());
    CommunitySummary community;
    community.id = 5;
    community.version = 7;
    const CommunitySummary updated = testsupport::runTask(communities.updateCover(community, QStringLiteral(" asset-1 ")));
    EXPECT_EQ(lastRequest().header("If-Match"), QByteArrayLiteral("\"7\""));
    EXPECT_EQ(lastRequest().body, QByteArrayLiteral("{\"cover_asset_id\":\"asset-1\"}"));
    EXPECT_EQ(updated.version, 8);
}

TEST_F(NetworkCommunityRepositoryTest, MembershipChangesComputeTheRecordFromTheAnswer)
{
    CommunitySummary community = CommunitySummary::fromJson(
        { { "id", 5 }, { "member_count", 10 }, { "version", 3 }, { "viewer", { { "role", "owner" } } } });
    NetworkCommunityRepository communities(net.client());

    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/5/membership"),
        FakeResponse::envelope({ { "joined", "1" } }));
    const CommunitySummary joined = testsupport::runTask(communities.setMembership(community, true));
    EXPECT_TRUE(lastRequest().body.isEmpty());
    const QByteArray key = lastRequest().header("Idempotency-Key");
    EXPECT_EQ(key.size(), 36);
    EXPECT_EQ(joined.memberCount, 11);
    EXPECT_TRUE(joined.viewer.isJoined);
    EXPECT_TRUE(joined.viewer.canPost);
    // An owner never leaves its own community.
    EXPECT_FALSE(joined.viewer.canLeave);
    EXPECT_EQ(joined.version, 3);

    // Joining again when already joined changes no count, with a new key.
    (void)testsupport::runTask(communities.setMembership(joined, true));
    EXPECT_NE(lastRequest().header("Idempotency-Key"), key);
    EXPECT_EQ(NetworkCommunityRepository::afterMembership(joined, true).memberCount, 11);

    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/communities/5/membership"),
        FakeResponse::envelope({ { "joined", false } }));
    const CommunitySummary left = testsupport::runTask(communities.setMembership(joined, false));
    EXPECT_FALSE(lastRequest().hasHeader("Idempotency-Key"));
    EXPECT_EQ(left.memberCount, 10);
    EXPECT_FALSE(left.viewer.isJoined);
    EXPECT_FALSE(left.viewer.canPost);
    EXPECT_EQ(left.viewer.role, QStringLiteral("owner"));

    // A record that says joined with no members never leaves a negative count behind.
    EXPECT_EQ(NetworkCommunityRepository::afterMembership(joined.copyWith({ .memberCount = 0 }), false).memberCount, 0);

    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/communities/5/membership"),
        FakeResponse::envelope(Json::array()));
    EXPECT_THROW((void)testsupport::runTask(communities.setMembership(joined, false)), ApiException);
}

TEST_F(NetworkCommunityRepositoryTest, TheDetailIsReadLenientlyButMustBeAnObject)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/7"),
        FakeResponse::envelope({ { "id", "7" }, { "member_count", "12" }, { "viewer", "joined" } }));
    NetworkCommunityRepository communities(net.client());
    const CommunitySummary community = testsupport::runTask(communities.fetchCommunity(7));
    EXPECT_EQ(community.id, 7);
    EXPECT_EQ(community.memberCount, 12);
    EXPECT_EQ(community.name, QStringLiteral("社区"));
    EXPECT_FALSE(community.viewer.isJoined);

    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/8"), FakeResponse::envelope("社区"));
    EXPECT_THROW((void)testsupport::runTask(communities.fetchCommunity(8)), ApiException);
    net.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/communities/8"),
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "社区信息已更新，请刷新后重试" }, { "data", nullptr } }));
    CommunitySummary stale;
    stale.id = 8;
    EXPECT_THROW((void)testsupport::runTask(communities.updateCover(stale, QStringLiteral("a"))), ApiException);
}

} // namespace
