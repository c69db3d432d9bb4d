#pragma once

#include "api/feed/comment_context.h"
#include "api/feed/comment_item.h"
#include "api/feed/content_topic.h"
#include "api/feed/feed_post.h"
#include "models/common/cursor_page.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

// What a new post is made of; the key belongs to the publishing intent and is reused when that intent is retried.
struct CreatePostRequest final {
    // "personal" or "creator"; a "creator" post has neither a community nor an activity.
    QString postType = QStringLiteral("personal");
    QString content;
    QStringList assetIds;
    QList<qint64> topicIds;
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<QString> locationText;
    bool showLocation = false;
    QString idempotencyKey;
};

// The REST interface of posts, comments and post feeds. Stateless: ordering, de-duplication of likes and checks of
// the signed-in identity belong to the callers (post likes go through the interaction coordinator only). Every
// failure is the network client's ApiException, except createPost's argument check.
class FeedRepository {
public:
    virtual ~FeedRepository() = default;

    // A cursor counts as given when it is neither none nor empty.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(
        std::optional<QString> cursor, std::optional<QString> postType = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<FeedPost> fetchPost(qint64 postId) = 0;
    // Throws an invalid-argument ClientError "作品不能同时作为社区帖子或活动投稿发布" before sending for a post type
    // other than "personal" and "creator", or a "creator" post with a community or an activity.
    [[nodiscard]] virtual QCoro::Task<FeedPost> createPost(CreatePostRequest request) = 0;

    // The root comments, or with parentId the replies of that root comment.
    [[nodiscard]] virtual QCoro::Task<CursorPage<CommentItem>> fetchComments(
        qint64 postId, std::optional<QString> cursor, std::optional<qint64> parentId = std::nullopt) = 0;
    [[nodiscard]] virtual QCoro::Task<CommentItem> createComment(
        qint64 postId, QString content, std::optional<qint64> replyToCommentId, QString idempotencyKey) = 0;
    [[nodiscard]] virtual QCoro::Task<CommentContext> fetchCommentContext(qint64 postId, qint64 commentId) = 0;

    // The post or comment with the server's like state; the count is the server's only when its projection is
    // done, else the passed count moved by one when the like changed, never below 0.
    [[nodiscard]] virtual QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) = 0;
    [[nodiscard]] virtual QCoro::Task<FeedPost> setPostBookmarked(FeedPost post, bool bookmarked) = 0;
    [[nodiscard]] virtual QCoro::Task<CommentItem> setCommentLiked(CommentItem comment, bool liked) = 0;

    [[nodiscard]] virtual QCoro::Task<void> recordPostView(qint64 postId) = 0;
    // Topics without an id above 0 or without a name are dropped; a non-array answer is no topics.
    [[nodiscard]] virtual QCoro::Task<QList<ContentTopic>> fetchContentTopics() = 0;

protected:
    FeedRepository() = default;
};
