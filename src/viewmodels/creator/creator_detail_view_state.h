#pragma once

#include "api/creator/creator_detail.h"
#include "api/feed/feed_post.h"

#include <QList>
#include <QString>

#include <optional>

// What the creator page shows: the creator with the follow state as last known here, the creator's posts and
// the posts of the creator's community, each paged by cursor, and the flags of the work in flight.
struct CreatorDetailViewState final {
    // Every value is optional; an omitted value, and a given none, keeps the old one (a cursor is never cleared:
    // the has-more flag alone stops further pages).
    struct Changes final {
        std::optional<CreatorDetail> detail {};
        std::optional<QList<FeedPost>> posts {};
        std::optional<QString> nextPostsCursor {};
        std::optional<bool> hasMorePosts {};
        std::optional<QList<FeedPost>> communityPosts {};
        std::optional<QString> nextCommunityPostsCursor {};
        std::optional<bool> hasMoreCommunityPosts {};
        std::optional<bool> loadingMorePosts {};
        std::optional<bool> loadingMoreCommunityPosts {};
        std::optional<bool> followSubmitting {};
        std::optional<bool> postsLoadError {};
        std::optional<bool> communityLoadError {};
    };

    CreatorDetail detail;
    QList<FeedPost> posts;
    std::optional<QString> nextPostsCursor;
    bool hasMorePosts = false;
    QList<FeedPost> communityPosts;
    std::optional<QString> nextCommunityPostsCursor;
    bool hasMoreCommunityPosts = false;
    bool loadingMorePosts = false;
    bool loadingMoreCommunityPosts = false;
    bool followSubmitting = false;
    bool postsLoadError = false;
    bool communityLoadError = false;

    [[nodiscard]] CreatorDetailViewState copyWith(const Changes &changes) const;
};

// The creator's community whose posts the page lists: the entry community, else the first of the creator's
// communities, else none.
[[nodiscard]] std::optional<qint64> creatorCommunityId(const CreatorDetail &detail);
