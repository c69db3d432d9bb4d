/*
 * Builds the next state of a tab from the present one and a set of optional replacements, leaving
 * the original untouched. The outer optional says whether a field changes at all. For nextCursor
 * and message the inner optional is the new value, so an outer value holding none clears the
 * field.
 */
#include "viewmodels/discover/discover_tab_state.h"

DiscoverTabState DiscoverTabState::copyWith(const Changes &changes) const
{
    DiscoverTabState next = *this;
    if (changes.posts)
        next.posts = *changes.posts;
    if (changes.communities)
        next.communities = *changes.communities;
    if (changes.joinedCommunities)
        next.joinedCommunities = *changes.joinedCommunities;
    if (changes.nextCursor)
        next.nextCursor = *changes.nextCursor;
    if (changes.hasMore)
        next.hasMore = *changes.hasMore;
    if (changes.hasLoaded)
        next.hasLoaded = *changes.hasLoaded;
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    if (changes.isRefreshing)
        next.isRefreshing = *changes.isRefreshing;
    if (changes.isLoadingMore)
        next.isLoadingMore = *changes.isLoadingMore;
    if (changes.message)
        next.message = *changes.message;
    if (changes.pendingCommunityIds)
        next.pendingCommunityIds = *changes.pendingCommunityIds;
    return next;
}
