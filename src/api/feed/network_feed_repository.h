#pragma once

#include "api/feed/feed_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// FeedRepository over the one network client; holds nothing else. Post, comment and context reads go to the
// version 2 addresses (contentPolicyEndpoint); the four feeds stay on version 1 under the comment presentation rule.
class NetworkFeedRepository final : public FeedRepository {
public:
    explicit NetworkFeedRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(
        std::optional<QString> cursor, std::optional<QString> postType = std::nullopt) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<FeedPost> fetchPost(qint64 postId) override;
    [[nodiscard]] QCoro::Task<FeedPost> createPost(CreatePostRequest request) override;
    [[nodiscard]] QCoro::Task<CursorPage<CommentItem>> fetchComments(
        qint64 postId, std::optional<QString> cursor, std::optional<qint64> parentId = std::nullopt) override;
    [[nodiscard]] QCoro::Task<CommentItem> createComment(
        qint64 postId, QString content, std::optional<qint64> replyToCommentId, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<CommentContext> fetchCommentContext(qint64 postId, qint64 commentId) override;
    [[nodiscard]] QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) override;
    [[nodiscard]] QCoro::Task<FeedPost> setPostBookmarked(FeedPost post, bool bookmarked) override;
    [[nodiscard]] QCoro::Task<CommentItem> setCommentLiked(CommentItem comment, bool liked) override;
    [[nodiscard]] QCoro::Task<void> recordPostView(qint64 postId) override;
    [[nodiscard]] QCoro::Task<QList<ContentTopic>> fetchContentTopics() override;

    // The body of a new post, keys in the order the server documents; throws an invalid-argument ClientError as
    // createPost.
    [[nodiscard]] static Json createPostBody(const CreatePostRequest &request);
    // The like count after a like answer for an item that had `liked` and `count` before.
    [[nodiscard]] static qint64 likeCountAfter(const Json &answer, bool wasLiked, qint64 count);

private:
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchPosts(QString path, std::optional<QString> cursor,
        Json queryParameters, std::optional<QString> offlineView = std::nullopt);

    std::shared_ptr<NetworkClient> m_client;
};
