/*
 * Lets a test decide when and in what order like requests finish. Each setPostLiked() call adds an
 * entry to `likes` and waits on its completer, so overlapping requests can be answered out of
 * order, for example likes[1] before likes[0].
 */
#pragma once

#include "api/feed/feed_repository.h"
#include "async/completer.h"

#include <QList>

// A feed repository whose like requests wait for the test to answer them; every other call answers empty at once.
class GatedLikeFeedRepository final : public FeedRepository {
public:
    struct LikeCall {
        FeedPost post;
        bool liked = false;
        Completer<FeedPost> answer;
    };

    // Entries stay after being answered, so an index matches call order.
    QList<LikeCall> likes;

    QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) override
    {
        likes.append(LikeCall { post, liked, {} });
        // Taken before suspending, because a later call may append and move the entries.
        QCoro::Task<FeedPost> waiting = likes.back().answer.future();
        co_return co_await std::move(waiting);
    }

    QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString>) override { co_return {}; }
    QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString>) override { co_return {}; }
    QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString>) override { co_return {}; }
    QCoro::Task<FeedPost> fetchPost(qint64) override { co_return {}; }
    QCoro::Task<FeedPost> createPost(CreatePostRequest) override { co_return {}; }
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64, std::optional<QString>, std::optional<qint64>) override
    {
        co_return {};
    }
    QCoro::Task<CommentItem> createComment(qint64, QString, std::optional<qint64>, QString) override { co_return {}; }
    QCoro::Task<CommentContext> fetchCommentContext(qint64, qint64) override { co_return {}; }
    // Returns the post unchanged, ignoring the requested flag.
    QCoro::Task<FeedPost> setPostBookmarked(FeedPost post, bool) override { co_return post; }
    // Likewise returns the comment as passed in, so the like flag and count do not change.
    QCoro::Task<CommentItem> setCommentLiked(CommentItem comment, bool) override { co_return comment; }
    QCoro::Task<void> recordPostView(qint64) override { co_return; }
    QCoro::Task<QList<ContentTopic>> fetchContentTopics() override { co_return {}; }
};
