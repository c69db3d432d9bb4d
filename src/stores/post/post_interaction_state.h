#pragma once

#include "api/feed/feed_post.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

// The app-wide overlay of what the signed-in user changed on posts: like state and count, bookmark state and
// comment count. Lists keep the posts they fetched and show resolve(post). Each change builds a new state.
struct PostInteractionState final {
    // The latest published copy of each post changed or refreshed through the coordinator.
    QHash<qint64, FeedPost> posts;
    // Posts whose like request is in flight; views show a pending mark instead of a guess.
    QSet<qint64> pendingLikes;
    // Raised by one at every publication.
    qint64 revision = 0;
    // The revision of the latest publication of each post.
    QHash<qint64, qint64> postRevisions;

    // The post with the overlay's like state, like count, comment count and bookmark state; every other field
    // (follow state and texts included) from the given post. The post itself when the overlay has no entry.
    [[nodiscard]] FeedPost resolve(const FeedPost &post) const;
    [[nodiscard]] bool isLikePending(qint64 postId) const { return pendingLikes.contains(postId); }
};
