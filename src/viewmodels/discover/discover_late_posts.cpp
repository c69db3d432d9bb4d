/*
 * Numbers each recorded change, so a load can tell which ones came after it started.
 */
#include "viewmodels/discover/discover_late_posts.h"

void DiscoverLatePosts::record(const FeedPost &post)
{
    ++m_revision;
    // A later change to the same post replaces the earlier one.
    m_posts.insert(post.id, Late { post, m_revision });
}

FeedPost DiscoverLatePosts::merged(const FeedPost &post, qint64 since) const
{
    const auto late = m_posts.constFind(post.id);
    // A load begun at revision 4 ignores a change numbered 4 and takes one numbered 5.
    if (late == m_posts.constEnd() || late->revision <= since)
        return post;
    return withInteractionsOf(post, late->post);
}

FeedPost DiscoverLatePosts::withInteractionsOf(const FeedPost &shown, const FeedPost &changed)
{
    return shown.copyWith({ .likeCount = changed.likeCount,
        .commentCount = changed.commentCount,
        .isLiked = changed.isLiked,
        .isBookmarked = changed.isBookmarked });
}
