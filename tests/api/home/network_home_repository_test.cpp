#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/home/network_home_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace testsupport;

namespace {

class NetworkHomeRepositoryTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    FakeClock clock;
    NetworkHomeRepository repository { client, clock };

    const RecordedRequest &last() const { return f.server.requests().back(); }
};

TEST_F(NetworkHomeRepositoryTest, FetchHomeSendsTheCategoryExceptForRecommend)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"),
        FakeResponse::envelope(Json { { "categories", Json::array({ Json { { "code", "game" } } }) },
            { "comment_presentation", "v2" } }));
    const HomeContent recommend = runTask(repository.fetchHome(QStringLiteral("recommend")));
    EXPECT_EQ(recommend.categories.size(), 2);
    EXPECT_EQ(last().method, QStringLiteral("GET"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/home"));
    // The client asks for the version 2 comment presentation on every read that carries posts.
    EXPECT_EQ(last().rawQuery, QStringLiteral("comment_presentation=v2"));
    EXPECT_TRUE(last().body.isEmpty());

    runTask(repository.fetchHome(QStringLiteral("游戏&art")));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/home"));
    EXPECT_EQ(QUrlQuery(last().rawQuery).queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded),
        QStringLiteral("游戏&art"));
    EXPECT_EQ(QUrlQuery(last().rawQuery).queryItems().size(), 2);
}

TEST_F(NetworkHomeRepositoryTest, ANonObjectDataFails)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(Json::array()));
    EXPECT_THROW(runTask(repository.fetchHome(QStringLiteral("recommend"))), ApiException);
}

TEST_F(NetworkHomeRepositoryTest, FollowWritesUseThePathAndReadTheAnswer)
{
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/42"),
        FakeResponse::envelope(Json { { "creator_id", "0" }, { "is_following", 1 }, { "follower_count", "9" },
            { "changed", true }, { "projection_pending", "true" } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/42"),
        FakeResponse::envelope(Json::object()));

    const HomeFollowState followed = runTask(repository.setCreatorFollow(42, true));
    EXPECT_EQ(followed, (HomeFollowState { 42, true, 9, true, false }));
    EXPECT_EQ(last().method, QStringLiteral("PUT"));
    EXPECT_EQ(last().rawQuery, QString());
    EXPECT_TRUE(last().body.isEmpty());

    const HomeFollowState unfollowed = runTask(repository.setCreatorFollow(42, false));
    EXPECT_EQ(unfollowed, (HomeFollowState { 42, false, 0, false, false }));
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/me/followed-creators/42"));
    EXPECT_TRUE(last().body.isEmpty());
}

TEST_F(NetworkHomeRepositoryTest, FollowAnswerCreatorIdFallsBackToTheRequestedOne)
{
    for (const Json &creatorId : { Json("abc"), Json(nullptr), Json(0), Json(43) }) {
        SCOPED_TRACE(creatorId.dump());
        Json data { { "changed", "true" } };
        if (!creatorId.is_null())
            data["creator_id"] = creatorId;
        f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/42"), FakeResponse::envelope(data));
        const HomeFollowState state = runTask(repository.setCreatorFollow(42, true));
        EXPECT_EQ(state.creatorId, creatorId == Json(43) ? 43 : 42);
        EXPECT_FALSE(state.changed);
    }
}

} // namespace
