#include "api/client/network_client_fixture.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/network_feed_repository.h"
#include "support/run_task.h"
#include "utils/invalid_argument_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Json feedRepoPage(Json items = Json::array())
{
    return Json { { "items", std::move(items) }, { "next_cursor", "n2" }, { "has_more", true },
        { "comment_presentation", "v2" } };
}

class NetworkFeedRepositoryTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    NetworkFeedRepository repository { client };

    const RecordedRequest &last() const { return f.server.requests().back(); }
};

TEST_F(NetworkFeedRepositoryTest, FeedReadsSendTheirQueryInOrder)
{
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/"),
        always(FakeResponse::envelope(feedRepoPage(Json::array({ Json { { "id", 5 } } })))));
    struct Case {
        const char *name;
        std::function<QCoro::Task<CursorPage<FeedPost>>()> call;
        const char *path;
        const char *query;
    };
    const std::vector<Case> cases = {
        { "discovery without cursor", [&] { return repository.fetchDiscovery(std::nullopt); },
            "/api/v1/feeds/discovery", "comment_presentation=v2" },
        { "discovery with empty cursor", [&] { return repository.fetchDiscovery(QString()); },
            "/api/v1/feeds/discovery", "comment_presentation=v2" },
        { "following", [&] { return repository.fetchFollowing(QStringLiteral("c1")); }, "/api/v1/feeds/following",
            "cursor=c1&comment_presentation=v2" },
        { "my posts with type then cursor",
            [&] { return repository.fetchMyPosts(QStringLiteral("c1"), QStringLiteral("creator")); }, "/api/v1/me/posts",
            "post_type=creator&cursor=c1&comment_presentation=v2" },
        { "my posts with empty type", [&] { return repository.fetchMyPosts(std::nullopt, QString()); },
            "/api/v1/me/posts", "comment_presentation=v2" },
        { "bookmarks", [&] { return repository.fetchMyBookmarks(QStringLiteral("b")); }, "/api/v1/me/bookmarks",
            "cursor=b&comment_presentation=v2" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CursorPage<FeedPost> page = runTask(c.call());
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items.front().id, 5);
        EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));
        EXPECT_TRUE(page.hasMore);
        EXPECT_EQ(last().method, QStringLiteral("GET"));
        EXPECT_EQ(last().path, QLatin1String(c.path));
        EXPECT_EQ(last().rawQuery, QLatin1String(c.query));
        EXPECT_TRUE(last().body.isEmpty());
    }
}

TEST_F(NetworkFeedRepositoryTest, PostAndCommentReadsGoToVersionTwo)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7"),
        FakeResponse::envelope(Json { { "id", 7 }, { "like_count", "3" } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7/comments"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } } }) }, { "comment_count", 4 } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7/comments/9/context"),
        FakeResponse::envelope(Json { { "available", true }, { "target_comment", Json { { "id", 9 } } } }));

    const FeedPost post = runTask(repository.fetchPost(7));
    EXPECT_EQ(post.likeCount, 3);
    EXPECT_EQ(last().rawQuery, QString());

    const CursorPage<CommentItem> roots = runTask(repository.fetchComments(7, std::nullopt));
    EXPECT_EQ(roots.commentCount, 4);
    EXPECT_EQ(last().rawQuery, QString());
    (void)runTask(repository.fetchComments(7, QStringLiteral("c2"), 3));
    EXPECT_EQ(last().rawQuery, QStringLiteral("parent_id=3&cursor=c2"));

    const CommentContext context = runTask(repository.fetchCommentContext(7, 9));
    EXPECT_EQ(context.targetComment->id, 9);

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/8/comments"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "replies", "x" } } }) } }));
    try {
        (void)runTask(repository.fetchComments(8, std::nullopt));
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

TEST_F(NetworkFeedRepositoryTest, ContentPolicyEndpointRewritesTheVersion)
{
    struct Case {
        const char *base;
        const char *expected;
    };
    const std::vector<Case> cases = {
        { "/api/v1", "/api/v2/posts/7" },
        { "/api/v1/", "/api/v2/posts/7" },
        { "/api/v12", "/api/v2/posts/7" },
        { "/root//", "/root/posts/7" },
        { "/api/v1/x", "/api/v1/x/posts/7" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        const QString base = f.server.baseUrl() + QLatin1String(c.base);
        EXPECT_EQ(contentPolicyEndpointForBase(base, QStringLiteral("/posts/7")),
            f.server.baseUrl() + QLatin1String(c.expected));
    }
    EXPECT_EQ(contentPolicyEndpointForBase(QStringLiteral("https://api.example:8443/api/v1?x=1"), QStringLiteral("/p")),
        QStringLiteral("https://api.example:8443/api/v2/p?x=1"));
    EXPECT_EQ(contentPolicyEndpointForBase(QStringLiteral("https://api.example/api/v1"), QStringLiteral("/p/a%2Fb")),
        QStringLiteral("https://api.example/api/v2/p/a%2Fb"));
    EXPECT_EQ(contentPolicyEndpoint(*client, QStringLiteral("/p")), f.server.baseUrl() + QStringLiteral("/api/v2/p"));
}

TEST_F(NetworkFeedRepositoryTest, CreatePostChecksItsArgumentsAndOrdersTheBody)
{
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/"),
        always(FakeResponse::envelope(Json { { "id", 99 } })));
    CreatePostRequest request;
    request.content = QStringLiteral("  你好 ");
    request.assetIds = { QStringLiteral("s1"), QStringLiteral("s2") };
    request.topicIds = { 3, 4 };
    request.activityId = 12;
    request.locationText = QStringLiteral(" 上海 ");
    request.idempotencyKey = QStringLiteral("key-1");
    EXPECT_EQ(runTask(repository.createPost(request)).id, 99);
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/posts"));
    EXPECT_EQ(last().header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(last().body,
        QByteArray(R"({"post_type":"personal","content":"你好","asset_ids":["s1","s2"],"topic_ids":[3,4],)"
                   R"("activity_id":12,"location_text":"上海","show_location":false})"));

    CreatePostRequest community;
    community.content = QStringLiteral("c");
    community.communityId = 5;
    community.locationText = QStringLiteral("   ");
    community.showLocation = true;
    community.idempotencyKey = QStringLiteral("key-2");
    (void)runTask(repository.createPost(community));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/communities/5/posts"));
    EXPECT_EQ(last().body, QByteArray(R"({"content":"c","show_location":true})"));

    const qsizetype sent = f.server.requests().size();
    CreatePostRequest creatorInActivity;
    creatorInActivity.postType = QStringLiteral("creator");
    creatorInActivity.activityId = 1;
    CreatePostRequest unknownType;
    unknownType.postType = QStringLiteral("Personal");
    for (const CreatePostRequest &refused : { creatorInActivity, unknownType }) {
        try {
            (void)runTask(repository.createPost(refused));
            ADD_FAILURE() << "expected a refusal";
        } catch (const InvalidArgumentError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("作品不能同时作为社区帖子或活动投稿发布"));
        }
    }
    EXPECT_EQ(f.server.requests().size(), sent);
}

TEST_F(NetworkFeedRepositoryTest, CommentsAndViewEvents)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/7/comments"),
        FakeResponse::envelope(Json { { "id", 31 }, { "content", "好" } }));
    const CommentItem comment = runTask(repository.createComment(7, QStringLiteral(" 好"), 30, QStringLiteral("k")));
    EXPECT_EQ(comment.id, 31);
    EXPECT_EQ(last().body, QByteArray(R"({"content":" 好","reply_to_comment_id":30})"));
    EXPECT_EQ(last().header("Idempotency-Key"), QByteArray("k"));
    (void)runTask(repository.createComment(7, QStringLiteral("x"), std::nullopt, QStringLiteral("k2")));
    EXPECT_EQ(last().body, QByteArray(R"({"content":"x"})"));

    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/7/view-events"), FakeResponse::envelope(Json::object()));
    runTask(repository.recordPostView(7));
    EXPECT_TRUE(last().body.isEmpty());
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/8/view-events"), FakeResponse::envelope(Json(true)));
    EXPECT_THROW(runTask(repository.recordPostView(8)), ApiException);

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/content_topics"),
        FakeResponse::envelope(Json::array({ Json { { "id", 1 }, { "name", "旅行" } }, Json { { "id", 0 }, { "name", "x" } },
            Json { { "id", 2 }, { "name", "" } }, 7 })));
    EXPECT_EQ(runTask(repository.fetchContentTopics()), (QList<ContentTopic> { { 1, QStringLiteral("旅行") } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/content_topics"), FakeResponse::envelope(Json::object()));
    EXPECT_TRUE(runTask(repository.fetchContentTopics()).isEmpty());
}

TEST_F(NetworkFeedRepositoryTest, LikeAnswersFollowTheCountRule)
{
    struct Case {
        const char *name;
        bool wasLiked;
        qint64 count;
        bool like;
        Json answer;
        bool liked;
        qint64 expected;
    };
    const std::vector<Case> cases = {
        { "pending like adds one", false, 10, true,
            Json { { "is_liked", true }, { "changed", true }, { "projection_pending", true }, { "like_count", 99 } }, true,
            11 },
        { "unlike at zero stays zero", true, 0, false, Json { { "is_liked", false }, { "changed", true } }, false, 0 },
        { "unchanged keeps the count", false, 4, true, Json { { "is_liked", true }, { "changed", false } }, true, 4 },
        { "settled projection is the server's", false, 4, true,
            Json { { "is_liked", "1" }, { "changed", 1 }, { "projection_pending", false }, { "like_count", 12 } }, true,
            12 },
        { "settled count with a fraction is 0", false, 4, true,
            Json { { "is_liked", true }, { "changed", true }, { "projection_pending", false }, { "like_count", 12.0 } },
            true, 0 },
        { "server count as text is not used", false, 4, true,
            Json { { "is_liked", true }, { "changed", true }, { "projection_pending", false }, { "like_count", "12" } },
            true, 5 },
        { "pending missing uses the computed count", false, 4, true,
            Json { { "is_liked", true }, { "changed", true }, { "like_count", 12 } }, true, 5 },
        { "negative server count shows 0", true, 1, false,
            Json { { "is_liked", false }, { "changed", true }, { "projection_pending", false }, { "like_count", -2 } },
            false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.server.clearHandlers();
        f.server.on(QStringLiteral("*"), QStringLiteral("/api/v1/posts/5/like"), FakeResponse::envelope(c.answer));
        f.server.on(QStringLiteral("*"), QStringLiteral("/api/v1/comments/6/like"), FakeResponse::envelope(c.answer));
        FeedPost post;
        post.id = 5;
        post.title = QStringLiteral("t");
        post.isLiked = c.wasLiked;
        post.likeCount = c.count;
        const FeedPost result = runTask(repository.setPostLiked(post, c.like));
        EXPECT_EQ(last().method, c.like ? QStringLiteral("PUT") : QStringLiteral("DELETE"));
        EXPECT_TRUE(last().body.isEmpty());
        EXPECT_EQ(result.isLiked, c.liked);
        EXPECT_EQ(result.likeCount, c.expected);
        EXPECT_EQ(result.title, QStringLiteral("t"));

        CommentItem comment;
        comment.id = 6;
        comment.isLiked = c.wasLiked;
        comment.likeCount = c.count;
        const CommentItem liked = runTask(repository.setCommentLiked(comment, c.like));
        EXPECT_EQ(last().path, QStringLiteral("/api/v1/comments/6/like"));
        EXPECT_EQ(liked.isLiked, c.liked);
        EXPECT_EQ(liked.likeCount, c.expected);
    }
}

TEST_F(NetworkFeedRepositoryTest, BookmarksReadTheAnswersFlag)
{
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/bookmark"),
        FakeResponse::envelope(Json { { "is_bookmarked", "1" } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/posts/5/bookmark"),
        FakeResponse::envelope(Json { { "is_bookmarked", false } }));
    FeedPost post;
    post.id = 5;
    post.likeCount = 3;
    const FeedPost saved = runTask(repository.setPostBookmarked(post, true));
    EXPECT_TRUE(saved.isBookmarked);
    EXPECT_EQ(saved.likeCount, 3);
    EXPECT_FALSE(runTask(repository.setPostBookmarked(saved, false)).isBookmarked);
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
}

} // namespace
