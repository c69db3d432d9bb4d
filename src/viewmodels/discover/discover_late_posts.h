#pragma once

#include "api/feed/feed_post.h"

#include <QHash>

// Posts whose likes, comments and bookmarks changed elsewhere (on their detail page) while the discover tabs
// showed them: each is kept with the revision it arrived at, so a feed page that was already in flight when the
// change came takes the change instead of the counts it read.
class DiscoverLatePosts final {
public:
    // The revision of the latest change; a load notes it when it starts.
    [[nodiscard]] qint64 revision() const { return m_revision; }
    void record(const FeedPost &post);
    // The post as read by a load that started at `since`, with any change that arrived after that.
    [[nodiscard]] FeedPost merged(const FeedPost &post, qint64 since) const;

    // The shown post with the changed copy's counts and flags.
    [[nodiscard]] static FeedPost withInteractionsOf(const FeedPost &shown, const FeedPost &changed);

private:
    struct Late final {
        FeedPost post;
        qint64 revision = 0;
    };

    qint64 m_revision = 0;
    QHash<qint64, Late> m_posts;
};
