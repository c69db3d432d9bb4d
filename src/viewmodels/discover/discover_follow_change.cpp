/*
 * Rebuilds the posts of each tab in their order from one follow event, on a copy of the state that
 * it returns.
 */
#include "viewmodels/discover/discover_follow_change.h"

#include "stores/creator/creator_follow_event.h"

DiscoverViewState DiscoverFollowChange::appliedTo(DiscoverViewState state, const CreatorFollowEvent &event)
{
    for (auto tab = state.tabs.begin(); tab != state.tabs.end(); ++tab) {
        const bool removes = tab.key() == DiscoverViewState::kFollowingTab && !event.isFollowing;
        QList<FeedPost> posts;
        for (const FeedPost &post : tab->posts) {
            if (post.creatorId != event.creatorId) {
                posts.append(post);
            } else if (!removes) {
                posts.append(post.copyWith({ .isFollowing = event.isFollowing }));
            }
        }
        tab->posts = posts;
        if (removes) {
            // Paging ends on any unfollow, even when no loaded post was by that creator.
            tab->nextCursor = std::nullopt;
            tab->hasMore = false;
        }
    }
    return state;
}
