/*
 * Drives NetworkFeedRepository against a fake server and checks request method, path, query,
 * headers and body bytes together with the decoded results. Each test first registers answers on
 * the fixture's server, then runs a repository call to completion and looks at the newest recorded
 * request. The reads cover feeds, posts and comments, including one recorded page; the writes
 * cover posting, commenting, view events, likes and bookmarks. Post and comment reads go to
 * version two of the API, whose address is derived from the version-one base, while the other
 * calls stay on version one.
 */
#include "api/client/network_client_fixture.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/network_feed_repository.h"
#include "support/client_error_expect.h"
#include "support/cursor_page.h"
#include "support/fixture_file.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

class NetworkFeedRepositoryTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the client comes from the fixture and the
    // repository takes the client. Reordering them would use something not yet constructed.
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    NetworkFeedRepository repository { client };

    // Looks up the newest request on every call and needs at least one to have been recorded.
    const RecordedRequest &last() const { return f.server.requests().back(); }
};

TEST_F(NetworkFeedRepositoryTest, FeedReadsSendTheirQueryInOrder)
{
    // One answer serves every GET under the prefix, so a wrong path would still succeed here. The
    // path is therefore checked on the recorded request in the loop.
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/"),
        always(FakeResponse::envelope(testsupport::postListPage(Json::array({ Json { { "id", 5 } } }), "n2"))));
    struct Case {
        const char *name;
        // A function and not a task, so that the request starts in the loop, when its own row is
        // being checked.
        std::function<QCoro::Task<CursorPage<FeedPost>>()> call;
        const char *path;
        const char *query;
    };
    // An absent and an empty cursor give the same query, and so does an empty post type. For the
    // user's own posts the type precedes the cursor in the query, although the method takes the
    // cursor first. The presentation pair comes last in all of them.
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
        // Compares the raw query text, which fixes the order of its parts as well as their values.
        EXPECT_EQ(last().rawQuery, QLatin1String(c.query));
        EXPECT_TRUE(last().body.isEmpty());
    }
}

// The local platform's whole answer to the first discovery page for 林小雨, recorded in
// fixtures/discovery_page_reply.json.
TEST_F(NetworkFeedRepositoryTest, TheLocalPlatformsRecordedDiscoveryPageDecodesWhole)
{
    // The recording is looked up with this source file's path as the starting point. If it cannot
    // be read, the check below stops the test before an empty answer is served.
    const QByteArray reply = fixtureFile(__FILE__, QStringLiteral("fixtures/discovery_page_reply.json"));
    ASSERT_FALSE(reply.isEmpty());
    // Sent as raw bytes, because the recording is a whole answer and needs no envelope put around
    // it.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery"),
        FakeResponse::raw(200, reply, QByteArrayLiteral("application/json; charset=utf-8")));
    const CursorPage<FeedPost> page = runTask(repository.fetchDiscovery(std::nullopt));
    // The cursor is opaque to the client and must come through unchanged.
    EXPECT_EQ(page.nextCursor, QStringLiteral("YzE6MTc5NzQ3MzE5MDg5Mzox"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.commentCount, std::nullopt);
    const QString media = QStringLiteral("http://127.0.0.1:47391/media/sample/");
    // Builds the image addresses expected for one post, counting from 0: post 32 with 2 images
    // gives post-32-0.png and post-32-1.png.
    const auto images = [&](qint64 post, int count) {
        QStringList urls;
        for (int i = 0; i < count; ++i)
            urls << media + QStringLiteral("post-%1-%2.png").arg(post).arg(i);
        return urls;
    };

    struct Expected {
        qint64 id;
        const char *type;
        // Also gives the expected avatar address and creator id, which match the author in all
        // three posts.
        qint64 author;
        const char *name;
        const char *title;
        int images;
        QList<ContentTopic> topics;
        std::optional<FeedCommunity> community;
        // Doubles as the expected show-location flag: in this recording the flag is set exactly
        // where a location exists.
        std::optional<QString> location;
        const char *publishedAt;
        qint64 views;
        qint64 likes;
        qint64 comments;
        bool liked;
        bool bookmarked;
        bool following;
    };
    // Listed in page order, since the loop pairs rows and posts by index.
    const std::vector<Expected> posts = {
        { 32, "community", 10010, "团子的猫日记", "团子今天学会了开柜门", 2,
            { ContentTopic { 11, QStringLiteral("猫咪日常") } }, FeedCommunity { 206, QStringLiteral("猫咪星球") },
            std::nullopt, "2026-12-17T04:06:30.893Z", 4290, 4, 3, false, false, false },
        { 18, "community", 10007, "插画师墨白", "每日一画 Day 87：窗边的猫", 1,
            { ContentTopic { 7, QStringLiteral("每日一画") } }, FeedCommunity { 204, QStringLiteral("插画练习室") },
            std::nullopt, "2026-12-17T03:06:30.893Z", 1980, 6, 3, true, false, true },
        { 1, "personal", 10004, "山野阿青", "四姑娘山的清晨，等了三个小时的日照金山", 3,
            { ContentTopic { 1, QStringLiteral("风光摄影") }, ContentTopic { 14, QStringLiteral("夏日随手拍") } },
            std::nullopt, QStringLiteral("四川·四姑娘山"), "2026-12-17T02:06:30.893Z", 4820, 4, 5, true, true, true },
    };
    // The cast matches Qt's signed sizes to the vector's unsigned one. A different count must stop
    // the test, or the loop could index past the expected rows.
    ASSERT_EQ(page.items.size(), qsizetype(posts.size()));
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const FeedPost &post = page.items[i];
        const Expected &expected = posts[size_t(i)];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(post.id, expected.id);
        EXPECT_EQ(post.postType, QLatin1String(expected.type));
        EXPECT_EQ(post.author.id, expected.author);
        // The table holds UTF-8 literals, so names and titles need fromUtf8; the plain ASCII
        // columns do not.
        EXPECT_EQ(post.author.displayName, QString::fromUtf8(expected.name));
        EXPECT_EQ(post.author.avatarUrl, media + QStringLiteral("avatar-%1.png").arg(expected.author));
        EXPECT_FALSE(post.author.isDeletedUser);
        EXPECT_EQ(post.title, QString::fromUtf8(expected.title));
        // Just a presence check for each post; the exact texts are compared for the first post
        // after the loop.
        EXPECT_FALSE(post.contentPreview.isEmpty());
        EXPECT_FALSE(post.content.isEmpty());
        // The cover is the same address as the post's first image, the one numbered 0.
        EXPECT_EQ(post.coverUrl, media + QStringLiteral("post-%1-0.png").arg(expected.id));
        EXPECT_EQ(post.assets, images(expected.id, expected.images));
        EXPECT_EQ(post.assetCount, expected.images);
        EXPECT_EQ(post.topics, expected.topics);
        EXPECT_EQ(post.community, expected.community);
        EXPECT_EQ(post.creatorId, expected.author);
        EXPECT_EQ(post.locationText, expected.location);
        EXPECT_EQ(post.showLocation, expected.location.has_value());
        // Fatal, because the next check dereferences the time.
        ASSERT_TRUE(post.publishedAt);
        EXPECT_EQ(post.publishedAt->toIsoUtc(), QString::fromLatin1(expected.publishedAt));
        EXPECT_EQ(post.viewCount, expected.views);
        EXPECT_EQ(post.likeCount, expected.likes);
        EXPECT_EQ(post.commentCount, expected.comments);
        EXPECT_EQ(post.isLiked, expected.liked);
        EXPECT_EQ(post.isBookmarked, expected.bookmarked);
        EXPECT_EQ(post.isFollowing, expected.following);
    }
    const FeedPost &first = page.items.front();
    // Preview and content differ in one place: the blank line between the paragraphs is a single
    // space in the preview. Both are compared in full, so neither can be filled from the other
    // unnoticed.
    EXPECT_EQ(first.contentPreview,
        QStringLiteral(
            "下班回家，发现零食柜的门开着，团子坐在旁边一脸无辜。 调了监控才发现，它是用爪子勾住门缝一点点拉开的。"
            "现在柜门已经加了儿童锁。"));
    EXPECT_EQ(first.content,
        QStringLiteral(
            "下班回家，发现零食柜的门开着，团子坐在旁边一脸无辜。\n\n调了监控才发现，它是用爪子勾住门缝一点点拉开的。"
            "现在柜门已经加了儿童锁。"));
}

TEST_F(NetworkFeedRepositoryTest, PostAndCommentReadsGoToVersionTwo)
{
    // These answers are registered on exact version-two paths, so a call that went to version one
    // would not find them.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7"),
        FakeResponse::envelope(Json { { "id", 7 }, { "like_count", "3" } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7/comments"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } } }) }, { "comment_count", 4 } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/7/comments/9/context"),
        FakeResponse::envelope(Json { { "available", true }, { "target_comment", Json { { "id", 9 } } } }));

    const FeedPost post = runTask(repository.fetchPost(7));
    EXPECT_EQ(post.likeCount, 3);
    // Unlike the feed lists, these reads add no presentation pair.
    EXPECT_EQ(last().rawQuery, QString());

    const CursorPage<CommentItem> roots = runTask(repository.fetchComments(7, std::nullopt));
    EXPECT_EQ(roots.commentCount, 4);
    EXPECT_EQ(last().rawQuery, QString());
    (void)runTask(repository.fetchComments(7, QStringLiteral("c2"), 3));
    // The parent id precedes the cursor in the query, the reverse of the argument order.
    EXPECT_EQ(last().rawQuery, QStringLiteral("parent_id=3&cursor=c2"));

    const CommentContext context = runTask(repository.fetchCommentContext(7, 9));
    EXPECT_EQ(context.targetComment->id, 9);

    // Replies of the wrong type make the comment decoder throw JsonTypeError. Callers of the
    // repository must see an ApiException of type invalidResponse instead.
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
    // The version is replaced when it ends the base path, with or without a trailing slash, and
    // v12 is replaced as a whole. Without a version at the end the path is simply appended:
    // "/root//" loses its slashes and becomes /root/posts/7, and a v1 in the middle, as in
    // /api/v1/x, stays.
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
    // Port and query survive, and the new path goes in front of the query instead of after it.
    EXPECT_EQ(contentPolicyEndpointForBase(QStringLiteral("https://api.example:8443/api/v1?x=1"), QStringLiteral("/p")),
        QStringLiteral("https://api.example:8443/api/v2/p?x=1"));
    // An escaped slash must stay %2F; decoded, it would split one path segment into two.
    EXPECT_EQ(contentPolicyEndpointForBase(QStringLiteral("https://api.example/api/v1"), QStringLiteral("/p/a%2Fb")),
        QStringLiteral("https://api.example/api/v2/p/a%2Fb"));
    EXPECT_EQ(contentPolicyEndpoint(*client, QStringLiteral("/p")), f.server.baseUrl() + QStringLiteral("/api/v2/p"));
}

TEST_F(NetworkFeedRepositoryTest, CreatePostChecksItsArgumentsAndOrdersTheBody)
{
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/"),
        always(FakeResponse::envelope(Json { { "id", 99 } })));
    // The post type is left at its default, which the expected body shows to be "personal".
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
    // Compared byte for byte, so the key order is part of the check. Content and location are
    // trimmed, and the idempotency key travels in the header, not in the body.
    EXPECT_EQ(last().body,
        QByteArray(R"({"post_type":"personal","content":"你好","asset_ids":["s1","s2"],"topic_ids":[3,4],)"
                   R"("activity_id":12,"location_text":"上海","show_location":false})"));

    // A community post goes to a path holding the community's id, so the id is not repeated in the
    // body and the type is left out. The blank location and the empty asset and topic lists
    // disappear too.
    CreatePostRequest community;
    community.content = QStringLiteral("c");
    community.communityId = 5;
    community.locationText = QStringLiteral("   ");
    community.showLocation = true;
    community.idempotencyKey = QStringLiteral("key-2");
    (void)runTask(repository.createPost(community));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/communities/5/posts"));
    EXPECT_EQ(last().body, QByteArray(R"({"content":"c","show_location":true})"));

    // Remembered so that the end of the test can show that refused arguments cause no request.
    const qsizetype sent = f.server.requests().size();
    // A creator post may not also be an activity entry.
    CreatePostRequest creatorInActivity;
    creatorInActivity.postType = QStringLiteral("creator");
    creatorInActivity.activityId = 1;
    CreatePostRequest unknownType;
    // Types are matched with their case, so "Personal" is refused, and with the same message as
    // the pair above.
    unknownType.postType = QStringLiteral("Personal");
    for (const CreatePostRequest &refused : { creatorInActivity, unknownType }) {
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { (void)runTask(repository.createPost(refused)); }),
            QStringLiteral("Invalid argument (postType): 作品不能同时作为社区帖子或活动投稿发布"));
    }
    EXPECT_EQ(f.server.requests().size(), sent);
}

TEST_F(NetworkFeedRepositoryTest, CommentsAndViewEvents)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/7/comments"),
        FakeResponse::envelope(Json { { "id", 31 }, { "content", "好" } }));
    const CommentItem comment = runTask(repository.createComment(7, QStringLiteral(" 好"), 30, QStringLiteral("k")));
    EXPECT_EQ(comment.id, 31);
    // The leading blank is sent as typed; comment text is not trimmed here, unlike the content of
    // a post.
    EXPECT_EQ(last().body, QByteArray(R"({"content":" 好","reply_to_comment_id":30})"));
    EXPECT_EQ(last().header("Idempotency-Key"), QByteArray("k"));
    (void)runTask(repository.createComment(7, QStringLiteral("x"), std::nullopt, QStringLiteral("k2")));
    // Without a reply target the key is left out, not sent as null.
    EXPECT_EQ(last().body, QByteArray(R"({"content":"x"})"));

    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/7/view-events"), FakeResponse::envelope(Json::object()));
    runTask(repository.recordPostView(7));
    EXPECT_TRUE(last().body.isEmpty());
    // The call returns nothing, yet its answer is still checked: an object passes, while a bare
    // true is refused.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/8/view-events"), FakeResponse::envelope(Json(true)));
    EXPECT_THROW(runTask(repository.recordPostView(8)), ApiException);

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/content_topics"),
        FakeResponse::envelope(Json::array({ Json { { "id", 1 }, { "name", "旅行" } }, Json { { "id", 0 }, { "name", "x" } },
            Json { { "id", 2 }, { "name", "" } }, 7 })));
    // Id 0, the empty name and the bare 7 are dropped, which leaves one of four entries.
    EXPECT_EQ(runTask(repository.fetchContentTopics()), (QList<ContentTopic> { { 1, QStringLiteral("旅行") } }));
    // Replaces the answer above. An object where the list should be gives an empty list here, not
    // an exception.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/content_topics"), FakeResponse::envelope(Json::object()));
    EXPECT_TRUE(runTask(repository.fetchContentTopics()).isEmpty());
}

TEST_F(NetworkFeedRepositoryTest, LikeAnswersFollowTheCountRule)
{
    struct Case {
        const char *name;
        // State before the call; like is what the caller asks for, and liked is what the result
        // must show.
        bool wasLiked;
        qint64 count;
        bool like;
        Json answer;
        bool liked;
        qint64 expected;
    };
    // The liked flag comes from the answer. The server's count is used when projection_pending is
    // present and false and like_count is a number; -2 then shows as 0, and so does 12.0, which is
    // not read as an integer. Otherwise the old count moves by one if changed is true, without
    // going below 0, and stays put if not. So 10 becomes 11 while the projection is pending,
    // ignoring the 99 sent, and the text "12" leaves 4 to become 5.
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
        // Removes the previous row's answers before this row registers its own for the same paths.
        f.server.clearHandlers();
        // The wildcard accepts PUT and DELETE alike, so the method is checked on the recorded
        // request.
        f.server.on(QStringLiteral("*"), QStringLiteral("/api/v1/posts/5/like"), FakeResponse::envelope(c.answer));
        f.server.on(QStringLiteral("*"), QStringLiteral("/api/v1/comments/6/like"), FakeResponse::envelope(c.answer));
        FeedPost post;
        post.id = 5;
        post.title = QStringLiteral("t");
        post.isLiked = c.wasLiked;
        post.likeCount = c.count;
        const FeedPost result = runTask(repository.setPostLiked(post, c.like));
        // The method follows the wanted state, not the state the post had before.
        EXPECT_EQ(last().method, c.like ? QStringLiteral("PUT") : QStringLiteral("DELETE"));
        EXPECT_TRUE(last().body.isEmpty());
        EXPECT_EQ(result.isLiked, c.liked);
        EXPECT_EQ(result.likeCount, c.expected);
        // The result is built from the post passed in, so fields the answer does not mention keep
        // their values.
        EXPECT_EQ(result.title, QStringLiteral("t"));

        CommentItem comment;
        comment.id = 6;
        comment.isLiked = c.wasLiked;
        comment.likeCount = c.count;
        // Comments must follow the same count rule, so each row is run a second time through this
        // method.
        const CommentItem liked = runTask(repository.setCommentLiked(comment, c.like));
        EXPECT_EQ(last().path, QStringLiteral("/api/v1/comments/6/like"));
        EXPECT_EQ(liked.isLiked, c.liked);
        EXPECT_EQ(liked.likeCount, c.expected);
    }
}

TEST_F(NetworkFeedRepositoryTest, BookmarksReadTheAnswersFlag)
{
    // The two methods get different answers, so each result below depends on the right method
    // being sent.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/posts/5/bookmark"),
        FakeResponse::envelope(Json { { "is_bookmarked", "1" } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/posts/5/bookmark"),
        FakeResponse::envelope(Json { { "is_bookmarked", false } }));
    FeedPost post;
    post.id = 5;
    post.likeCount = 3;
    const FeedPost saved = runTask(repository.setPostBookmarked(post, true));
    EXPECT_TRUE(saved.isBookmarked);
    // The answer carries the bookmark flag alone; the like count comes from the post passed in.
    EXPECT_EQ(saved.likeCount, 3);
    EXPECT_FALSE(runTask(repository.setPostBookmarked(saved, false)).isBookmarked);
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
}

} // namespace
