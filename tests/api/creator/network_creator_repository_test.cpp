/*
 * Runs NetworkCreatorRepository against a fake HTTP server and checks both directions: what was
 * sent, and what the answer was decoded into. A test registers its answers first, builds a
 * repository from the fixture, drives the returned task to its end with runTask, and then reads
 * the newest recorded request. The fixture's session flag is shared with the repository through a
 * callback, so a test can end the session between calls or in the middle of one. Reads obey that
 * flag, while the follow and unfollow writes go out regardless.
 */
#include "api/creator/network_creator_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/creator/creator_detail.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_summary.h"
#include "api/feed/feed_post.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

using CreatorQueryPairs = QList<QPair<QString, QString>>;

class NetworkCreatorRepositoryTest : public testing::Test {
protected:
    NetworkCreatorRepository repository()
    {
        // The lambda reads the flag through the captured fixture at the moment it is called, so
        // flipping sessionCurrent later affects a repository that already exists. The repository
        // must therefore not outlive the fixture.
        return NetworkCreatorRepository(net.client(), [this] { return sessionCurrent; }, CancelToken::create());
    }
    // Needs at least one recorded request, because constLast() on an empty list is invalid. Call
    // it again after each run instead of holding the reference, as a further request changes the
    // list.
    const RecordedRequest &lastRequest() const { return net.server.requests().constLast(); }

    testsupport::NetworkClientFixture net;
    bool sessionCurrent = true;
};

TEST_F(NetworkCreatorRepositoryTest, TheCreatorListSendsOnlyTheGivenQueryPartsInOrder)
{
    // The answer is deliberately uneven: the id is text, the display name is null and the second
    // element is not an object.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators"),
        FakeResponse::envelope({ { "items", Json::array({ { { "id", "3" }, { "display_name", nullptr } }, "x" }) },
            { "next_cursor", "c2" }, { "has_more", true } }));
    NetworkCreatorRepository creators = repository();
    struct Row {
        const char *name;
        CreatorListQuery query;
        CreatorQueryPairs expected;
    };
    // The expected pairs are compared as a list, so their order counts as well as their values.
    // Empty texts and a false featured flag vanish from the query just like values that were not
    // given, but a minimum of 0 is sent as "0", so the number must be tested for presence and not
    // for being non-zero.
    const std::vector<Row> rows = {
        { "nothing given", {}, {} },
        { "empty texts and featured false", { .category = QString(), .sort = QString(), .featured = false }, {} },
        { "everything",
            { .category = QStringLiteral("摄影"), .sort = QStringLiteral("new_creator"), .featured = true,
                .minimumFollowers = 10, .maximumFollowers = 500, .cursor = QStringLiteral("c1") },
            { { QStringLiteral("category"), QStringLiteral("摄影") }, { QStringLiteral("sort"), QStringLiteral("new_creator") },
                { QStringLiteral("featured"), QStringLiteral("true") }, { QStringLiteral("min_followers"), QStringLiteral("10") },
                { QStringLiteral("max_followers"), QStringLiteral("500") }, { QStringLiteral("cursor"), QStringLiteral("c1") } } },
        { "a zero minimum is still given", { .minimumFollowers = 0 }, { { QStringLiteral("min_followers"), QStringLiteral("0") } } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CursorPage<CreatorSummary> page = testsupport::runTask(creators.fetchCreators(row.query));
        EXPECT_EQ(lastRequest().method, QStringLiteral("GET"));
        EXPECT_EQ(lastRequest().query, row.expected);
        // Two elements came in, and the bare "x" is skipped instead of failing the page. The
        // assertion is fatal because the next lines index the first item.
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items[0].id, 3);
        // A null name is replaced by the placeholder for an unnamed creator, so the list has
        // something to show.
        EXPECT_EQ(page.items[0].displayName, QStringLiteral("未命名 UP 主"));
        EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
        EXPECT_TRUE(page.hasMore);
    }
}

TEST_F(NetworkCreatorRepositoryTest, DetailPostsAndFollowedCreatorsReadTheirPaths)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/15"),
        FakeResponse::envelope({ { "id", 15 }, { "entry_community", { { "id", 4 } } }, { "comment_presentation", "v2" } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/15/posts"),
        FakeResponse::envelope({ { "items", Json::array({ { { "id", 8 } } }) }, { "comment_presentation", "v2" } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/followed-creators"),
        FakeResponse::envelope({ { "items", Json::array() } }));
    NetworkCreatorRepository creators = repository();

    const CreatorDetail detail = testsupport::runTask(creators.fetchCreator(15));
    EXPECT_EQ(detail.summary.id, 15);
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(detail.entryCommunity);
    EXPECT_EQ(detail.entryCommunity->id, 4);

    // The client adds the comment presentation to the creator's post list.
    const QPair<QString, QString> presentation { QStringLiteral("comment_presentation"), QStringLiteral("v2") };
    // An empty cursor means the first page and is left out of the query, so the presentation pair
    // stands alone. With "p2" the cursor comes in front of it.
    EXPECT_EQ(testsupport::runTask(creators.fetchCreatorPosts(15, QString())).items.size(), 1);
    EXPECT_EQ(lastRequest().query, (CreatorQueryPairs { presentation }));
    (void)testsupport::runTask(creators.fetchCreatorPosts(15, QStringLiteral("p2")));
    EXPECT_EQ(lastRequest().query, (CreatorQueryPairs { { QStringLiteral("cursor"), QStringLiteral("p2") }, presentation }));

    // A missing cursor and a present but empty one must lead to the same request, one without any
    // query.
    for (const std::optional<QString> &cursor : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        (void)testsupport::runTask(creators.fetchFollowedCreators(cursor));
        EXPECT_TRUE(lastRequest().query.isEmpty());
    }
    (void)testsupport::runTask(creators.fetchFollowedCreators(QStringLiteral("f2")));
    EXPECT_EQ(lastRequest().query, (CreatorQueryPairs { { QStringLiteral("cursor"), QStringLiteral("f2") } }));
}

TEST_F(NetworkCreatorRepositoryTest, FollowingPutsAndUnfollowingDeletesWithoutABody)
{
    // Count and changed flag come in loose forms: the text "12" must be read as 12 and the number
    // 1 as true.
    const Json answer { { "creator_id", 9 }, { "is_following", true }, { "follower_count", "12" },
        { "changed", 1 }, { "projection_pending", false } };
    // The wildcard method lets one answer serve both calls, so the method has to be checked on the
    // recorded request. The answer says is_following is true even for the DELETE, which is why the
    // second result is discarded.
    net.server.on(QStringLiteral("*"), QStringLiteral("/api/v1/me/followed-creators/9"), FakeResponse::envelope(answer));
    NetworkCreatorRepository creators = repository();
    CreatorSummary creator;
    creator.id = 9;
    // The session check does not apply to writes.
    sessionCurrent = false;

    const CreatorFollowMutationResult followed = testsupport::runTask(creators.setFollowing(creator, true));
    EXPECT_EQ(lastRequest().method, QStringLiteral("PUT"));
    // The creator's id travels in the path, so neither write needs a body.
    EXPECT_TRUE(lastRequest().body.isEmpty());
    EXPECT_TRUE(followed.isFollowing);
    EXPECT_EQ(followed.followerCount, 12);
    EXPECT_TRUE(followed.changed);

    (void)testsupport::runTask(creators.setFollowing(creator, false));
    EXPECT_EQ(lastRequest().method, QStringLiteral("DELETE"));
    EXPECT_TRUE(lastRequest().body.isEmpty());
}

TEST_F(NetworkCreatorRepositoryTest, EnteringTheCommunitySendsANewKeyEveryTime)
{
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/15/entry-community-memberships"),
        FakeResponse::envelope({ { "community", { { "id", 4 }, { "name", "小站" }, { "is_joined", true } } } }));
    NetworkCreatorRepository creators = repository();
    const EntryCommunity entered = testsupport::runTask(creators.enterEntryCommunity(15));
    EXPECT_EQ(entered.id, 4);
    EXPECT_TRUE(entered.isJoined);
    // Copied by value, because the second call makes another request the last one. The key is
    // generated per call, so the test can check just its length and that the next one differs.
    const QByteArray firstKey = lastRequest().header("Idempotency-Key");
    EXPECT_EQ(firstKey.size(), 36);

    // Registering the same method and path again replaces the earlier answer. This one has no
    // community at all.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/15/entry-community-memberships"),
        FakeResponse::envelope(Json::object()));
    const EntryCommunity empty = testsupport::runTask(creators.enterEntryCommunity(15));
    // A missing community decodes to defaults without an exception: id 0, the generic name and not
    // joined.
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.name, QStringLiteral("社区"));
    EXPECT_FALSE(empty.isJoined);
    EXPECT_NE(lastRequest().header("Idempotency-Key"), firstKey);
}

TEST_F(NetworkCreatorRepositoryTest, ARetiredSessionSendsNothingAndDropsALateAnswer)
{
    // A handler function is used here instead of a fixed answer so that the flag drops after the
    // request was sent but before its answer is handled.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/15"), [this](const RecordedRequest &) {
        // The account changes while the answer is on its way.
        sessionCurrent = false;
        return FakeResponse::envelope({ { "id", 15 }, { "comment_presentation", "v2" } });
    });
    NetworkCreatorRepository creators = repository();
    // Generic because the four reads return tasks of different result types. The task is moved in,
    // since a coroutine task has one owner.
    const auto expectEnded = [](auto task) {
        try {
            (void)testsupport::runTask(std::move(task));
            // Without this line a read that returned normally would let the test pass.
            ADD_FAILURE() << "a read of an ended session delivered data";
        } catch (const ApiException &error) {
            // An ended session is reported as a cancellation with its own message, which callers
            // can tell apart from a failed request.
            EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
            EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
        }
    };
    expectEnded(creators.fetchCreator(15));
    // One request was made, so the check that threw ran after the answer arrived.
    EXPECT_EQ(net.server.requests().size(), 1);

    // The flag is still false from the handler above. The count staying at 1 shows that these
    // reads check the session before sending.
    expectEnded(creators.fetchCreators({}));
    expectEnded(creators.fetchCreatorPosts(15, QString()));
    expectEnded(creators.fetchFollowedCreators(std::nullopt));
    EXPECT_EQ(net.server.requests().size(), 1);
}

TEST_F(NetworkCreatorRepositoryTest, AnswersThatAreNoObjectFailAsInvalidResponses)
{
    // The envelope itself is well formed, but its data is an array where an object with items is
    // expected. Even an empty array is refused and not taken as an empty page.
    net.server.on(
        QStringLiteral("GET"), QStringLiteral("/api/v1/me/followed-creators"), FakeResponse::envelope(Json::array()));
    NetworkCreatorRepository creators = repository();
    try {
        (void)testsupport::runTask(creators.fetchFollowedCreators(std::nullopt));
        ADD_FAILURE() << "an array decoded as a creator";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

} // namespace
