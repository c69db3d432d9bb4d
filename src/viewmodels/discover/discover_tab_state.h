#pragma once

#include "api/community/community_summary.h"
#include "api/feed/feed_post.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

// One inner tab of the discover screen: the posts of a feed tab, or the communities of the community tab.
struct DiscoverTabState final {
    // A value left out keeps the old one; nextCursor and message take an inner none to clear them.
    struct Changes final {
        std::optional<QList<FeedPost>> posts {};
        std::optional<QList<CommunitySummary>> communities {};
        std::optional<QList<CommunitySummary>> joinedCommunities {};
        std::optional<std::optional<QString>> nextCursor {};
        std::optional<bool> hasMore {};
        std::optional<bool> hasLoaded {};
        std::optional<bool> isLoading {};
        std::optional<bool> isRefreshing {};
        std::optional<bool> isLoadingMore {};
        std::optional<std::optional<QString>> message {};
        std::optional<QSet<qint64>> pendingCommunityIds {};
    };

    QList<FeedPost> posts;
    // The recommended communities, every page loaded so far.
    QList<CommunitySummary> communities;
    // The first page of the user's joined communities; never paged further.
    QList<CommunitySummary> joinedCommunities;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    bool hasLoaded = false;
    bool isLoading = false;
    bool isRefreshing = false;
    bool isLoadingMore = false;
    std::optional<QString> message;
    // Communities whose join or leave is in flight.
    QSet<qint64> pendingCommunityIds;

    [[nodiscard]] DiscoverTabState copyWith(const Changes &changes) const;
};
