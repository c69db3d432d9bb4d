/*
 * Turns each repository call into one request of the network client and decodes the answer into
 * feed values. A method builds a path, adds query values, a body or headers where needed, passes a
 * decoder along and awaits the resulting task. The four feeds share fetchPosts, and both like
 * writes share likeCountAfter. Like and bookmark writes do not fetch the item again: they return a
 * copy of the one passed in, updated from the answer. The client pointer is the only state.
 */
#include "api/feed/network_feed_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/feed_cursor_page.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

bool feedCursorGiven(const std::optional<QString> &cursor)
{
    return cursor && !cursor->isEmpty();
}

// The decoder of all four feeds, passed by address, so a change here affects each of them.
CursorPage<FeedPost> feedPostPage(const Json &data)
{
    return cursorPageFromJson(ApiDecoders::object(data), &FeedPost::fromJson);
}

// The tail is appended as it stands and must bring its own slash: 7 with "/like" gives
// "/posts/7/like", and 7 alone gives "/posts/7".
QString feedPostPath(qint64 postId, const char *tail = "")
{
    return QStringLiteral("/posts/") + QString::number(postId) + QLatin1String(tail);
}

// Sent by createPost and createComment. The key comes from the caller and none is made here, so a
// retry has to pass the same key again.
constexpr QLatin1StringView kFeedIdempotencyHeader("Idempotency-Key");

} // namespace

// The requests dereference the pointer without a check, so the client must not be null.
NetworkFeedRepository::NetworkFeedRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

// Parameters are taken by value because a coroutine may outlive the caller's arguments. Without an
// offline view both offline fields keep their defaults, as for the user's own posts and bookmarks.
QCoro::Task<CursorPage<FeedPost>> NetworkFeedRepository::fetchPosts(
    QString path, std::optional<QString> cursor, Json queryParameters, std::optional<QString> offlineView)
{
    NetworkRequestArgs args;
    args.queryParameters = std::move(queryParameters);
    // The first page goes out with no "cursor" key at all rather than an empty one. A given cursor
    // replaces any "cursor" already in the query.
    if (feedCursorGiven(cursor))
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    if (offlineView) {
        args.offlineSection = QStringLiteral("discover");
        args.offlineView = std::move(offlineView);
    }
    auto request = m_client->get<CursorPage<FeedPost>>(std::move(path), &feedPostPage, std::move(args));
    co_return co_await std::move(request);
}

// Not a coroutine itself: it returns the task of fetchPosts, which owns all its arguments.
QCoro::Task<CursorPage<FeedPost>> NetworkFeedRepository::fetchDiscovery(std::optional<QString> cursor)
{
    return fetchPosts(QStringLiteral("/feeds/discovery"), std::move(cursor), Json::object(),
        QStringLiteral("discover:discovery"));
}

QCoro::Task<CursorPage<FeedPost>> NetworkFeedRepository::fetchFollowing(std::optional<QString> cursor)
{
    return fetchPosts(QStringLiteral("/feeds/following"), std::move(cursor), Json::object(),
        QStringLiteral("discover:following"));
}

// An empty post type is treated like none, so the query then carries no "post_type".
QCoro::Task<CursorPage<FeedPost>> NetworkFeedRepository::fetchMyPosts(
    std::optional<QString> cursor, std::optional<QString> postType)
{
    Json query = Json::object();
    if (postType && !postType->isEmpty())
        query["post_type"] = JsonRead::toStd(*postType);
    return fetchPosts(QStringLiteral("/me/posts"), std::move(cursor), std::move(query));
}

QCoro::Task<CursorPage<FeedPost>> NetworkFeedRepository::fetchMyBookmarks(std::optional<QString> cursor)
{
    return fetchPosts(QStringLiteral("/me/bookmarks"), std::move(cursor), Json::object());
}

QCoro::Task<FeedPost> NetworkFeedRepository::fetchPost(qint64 postId)
{
    auto request = m_client->get<FeedPost>(contentPolicyEndpoint(*m_client, feedPostPath(postId)),
        [](const Json &data) { return FeedPost::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

// Checks the request first, then adds only the keys that have something to say; empty id lists are
// left out. A "creator" post with content " hi " and nothing else gives post_type "creator",
// content "hi" and show_location false.
Json NetworkFeedRepository::createPostBody(const CreatePostRequest &request)
{
    const bool known = request.postType == QLatin1String("personal") || request.postType == QLatin1String("creator");
    const bool creatorElsewhere
        = request.postType == QLatin1String("creator") && (request.communityId || request.activityId);
    if (!known || creatorElsewhere)
        throw ClientError::invalidArgument(
            QStringLiteral("postType"), QStringLiteral("作品不能同时作为社区帖子或活动投稿发布"));
    Json body = Json::object();
    // A community post carries its community in the path chosen by createPost, so the body names
    // neither the community nor the post type.
    if (!request.communityId)
        body["post_type"] = JsonRead::toStd(request.postType);
    body["content"] = JsonRead::toStd(Text::trim(request.content));
    if (!request.assetIds.isEmpty())
        body["asset_ids"] = JsonRead::stringArray(request.assetIds);
    if (!request.topicIds.isEmpty()) {
        Json topics = Json::array();
        for (const qint64 id : request.topicIds)
            topics.push_back(id);
        body["topic_ids"] = std::move(topics);
    }
    if (request.activityId)
        body["activity_id"] = *request.activityId;
    // A location of blanks alone counts as none and adds no key.
    if (request.locationText) {
        const QString location = Text::trim(*request.locationText);
        if (!location.isEmpty())
            body["location_text"] = JsonRead::toStd(location);
    }
    body["show_location"] = request.showLocation;
    return body;
}

QCoro::Task<FeedPost> NetworkFeedRepository::createPost(CreatePostRequest request)
{
    NetworkRequestArgs args;
    // May throw. Inside a coroutine the exception is stored in the task, so the caller meets it
    // when awaiting, not at the call itself.
    args.data = createPostBody(request);
    args.options.headers.set(kFeedIdempotencyHeader, request.idempotencyKey);
    // Community 12 gives "/communities/12/posts"; without a community the post goes to "/posts".
    const QString path = request.communityId
        ? QStringLiteral("/communities/") + QString::number(*request.communityId) + QStringLiteral("/posts")
        : QStringLiteral("/posts");
    auto call = m_client->post<FeedPost>(
        path, [](const Json &data) { return FeedPost::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(call);
}

QCoro::Task<CursorPage<CommentItem>> NetworkFeedRepository::fetchComments(
    qint64 postId, std::optional<QString> cursor, std::optional<qint64> parentId)
{
    NetworkRequestArgs args;
    // The parent id travels as text in the query, whereas createComment puts its reply id in the
    // body as a number.
    if (parentId)
        args.queryParameters["parent_id"] = JsonRead::toStd(QString::number(*parentId));
    if (feedCursorGiven(cursor))
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto request = m_client->get<CursorPage<CommentItem>>(
        contentPolicyEndpoint(*m_client, feedPostPath(postId, "/comments")),
        [](const Json &data) { return cursorPageFromJson(ApiDecoders::object(data), &CommentItem::fromJson); },
        std::move(args));
    co_return co_await std::move(request);
}

// The content is sent exactly as given; unlike createPostBody, nothing is trimmed here.
QCoro::Task<CommentItem> NetworkFeedRepository::createComment(
    qint64 postId, QString content, std::optional<qint64> replyToCommentId, QString idempotencyKey)
{
    Json body = Json::object();
    body["content"] = JsonRead::toStd(content);
    if (replyToCommentId)
        body["reply_to_comment_id"] = *replyToCommentId;
    NetworkRequestArgs args;
    args.data = std::move(body);
    args.options.headers.set(kFeedIdempotencyHeader, idempotencyKey);
    auto request = m_client->post<CommentItem>(feedPostPath(postId, "/comments"),
        [](const Json &data) { return CommentItem::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CommentContext> NetworkFeedRepository::fetchCommentContext(qint64 postId, qint64 commentId)
{
    // Post 7 and comment 31 give "/posts/7/comments/31/context".
    const QString path = feedPostPath(postId, "/comments/") + QString::number(commentId) + QStringLiteral("/context");
    auto request = m_client->get<CommentContext>(contentPolicyEndpoint(*m_client, path),
        [](const Json &data) { return CommentContext::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}

// Starts from the caller's count, moves it by one if the like really flipped, then lets a settled
// server count override that. With count 10, not liked before, an answer of changed and is_liked
// gives 11; if it also has projection_pending false and like_count 15, the result is 15. An unlike
// from count 0 would give -1 and ends as 0.
qint64 NetworkFeedRepository::likeCountAfter(const Json &answer, bool wasLiked, qint64 count)
{
    const bool isLiked = JsonRead::lenientTrueOrOneText(answer, "is_liked");
    qint64 result = count;
    // Both tests are needed: when the caller's item already had the answered state, its count is
    // taken to include the like and must not move again.
    if (JsonRead::lenientTrueOrOneText(answer, "changed") && isLiked != wasLiked)
        result = isLiked ? count + 1 : count - 1;
    const Json *pending = JsonRead::find(answer, "projection_pending");
    const Json *serverCount = JsonRead::find(answer, "like_count");
    // Only a real JSON false counts as settled. A missing flag, a 0 or the text "false" keeps the
    // local result, as does a like_count that is not a number.
    if (pending && pending->is_boolean() && !pending->get<bool>() && serverCount && serverCount->is_number())
        result = JsonRead::lenientParsedInt(*serverCount);
    // A count is never shown below zero, whoever computed it.
    return std::max<qint64>(result, 0);
}

// `liked` only picks PUT or DELETE; the returned state is the one in the answer. The decoder
// captures its own copy of the post, so it does not depend on this parameter staying alive.
QCoro::Task<FeedPost> NetworkFeedRepository::setPostLiked(FeedPost post, bool liked)
{
    const QString path = feedPostPath(post.id, "/like");
    NetworkClient::Decoder<FeedPost> decoder = [post](const Json &data) {
        const Json &answer = ApiDecoders::object(data);
        return post.copyWith({ .likeCount = likeCountAfter(answer, post.isLiked, post.likeCount),
            .isLiked = JsonRead::lenientTrueOrOneText(answer, "is_liked") });
    };
    auto request = liked ? m_client->put<FeedPost>(path, std::move(decoder))
                         : m_client->deleteRequest<FeedPost>(path, std::move(decoder));
    co_return co_await std::move(request);
}

// Replaces the bookmark state alone; counts and the like state stay those of the post passed in.
QCoro::Task<FeedPost> NetworkFeedRepository::setPostBookmarked(FeedPost post, bool bookmarked)
{
    const QString path = feedPostPath(post.id, "/bookmark");
    NetworkClient::Decoder<FeedPost> decoder = [post](const Json &data) {
        return post.copyWith({ .isBookmarked = JsonRead::lenientTrueOrOneText(ApiDecoders::object(data), "is_bookmarked") });
    };
    auto request = bookmarked ? m_client->put<FeedPost>(path, std::move(decoder))
                              : m_client->deleteRequest<FeedPost>(path, std::move(decoder));
    co_return co_await std::move(request);
}

QCoro::Task<CommentItem> NetworkFeedRepository::setCommentLiked(CommentItem comment, bool liked)
{
    const QString path = QStringLiteral("/comments/") + QString::number(comment.id) + QStringLiteral("/like");
    NetworkClient::Decoder<CommentItem> decoder = [comment](const Json &data) {
        const Json &answer = ApiDecoders::object(data);
        // Designated initializers must follow the declaration order of the members, hence isLiked
        // before likeCount here and the reverse in setPostLiked.
        return comment.copyWith({ .isLiked = JsonRead::lenientTrueOrOneText(answer, "is_liked"),
            .likeCount = likeCountAfter(answer, comment.isLiked, comment.likeCount) });
    };
    auto request = liked ? m_client->put<CommentItem>(path, std::move(decoder))
                         : m_client->deleteRequest<CommentItem>(path, std::move(decoder));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkFeedRepository::recordPostView(qint64 postId)
{
    // The answer still goes through ApiDecoders::object although its content is dropped; the bool
    // is a placeholder result that the void task discards.
    auto request = m_client->post<bool>(feedPostPath(postId, "/view-events"), [](const Json &data) {
        (void)ApiDecoders::object(data);
        return true;
    });
    co_await std::move(request);
}

QCoro::Task<QList<ContentTopic>> NetworkFeedRepository::fetchContentTopics()
{
    // The list is the data itself, not a field of an object, so ApiDecoders::object is not applied
    // here. Entries are filtered as in a post's own topics, and their order is kept.
    auto request = m_client->get<QList<ContentTopic>>(QStringLiteral("/content_topics"), [](const Json &data) {
        QList<ContentTopic> topics;
        if (!data.is_array())
            return topics;
        for (const Json &element : data) {
            if (!element.is_object())
                continue;
            ContentTopic topic = ContentTopic::fromJson(element);
            if (topic.isUsable())
                topics.append(std::move(topic));
        }
        return topics;
    });
    co_return co_await std::move(request);
}
