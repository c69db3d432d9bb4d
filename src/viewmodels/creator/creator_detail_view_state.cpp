/*
 * Makes changed copies of the creator page's state and picks the community whose posts it lists. A
 * copy starts as the old state and then takes the fields the caller filled in, so a result for one
 * list leaves the other list and the running flags as they were.
 */
#include "viewmodels/creator/creator_detail_view_state.h"

namespace {

template<class T> void creatorStateTake(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

// Serves the two cursor fields, which are optional themselves: the template above cannot deduce
// one T for them. An empty value is skipped here too.
template<class T> void creatorStateTake(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

} // namespace

CreatorDetailViewState CreatorDetailViewState::copyWith(const Changes &changes) const
{
    CreatorDetailViewState next = *this;
    creatorStateTake(next.detail, changes.detail);
    creatorStateTake(next.posts, changes.posts);
    creatorStateTake(next.nextPostsCursor, changes.nextPostsCursor);
    creatorStateTake(next.hasMorePosts, changes.hasMorePosts);
    creatorStateTake(next.communityPosts, changes.communityPosts);
    creatorStateTake(next.nextCommunityPostsCursor, changes.nextCommunityPostsCursor);
    creatorStateTake(next.hasMoreCommunityPosts, changes.hasMoreCommunityPosts);
    creatorStateTake(next.loadingMorePosts, changes.loadingMorePosts);
    creatorStateTake(next.loadingMoreCommunityPosts, changes.loadingMoreCommunityPosts);
    creatorStateTake(next.followSubmitting, changes.followSubmitting);
    creatorStateTake(next.postsLoadError, changes.postsLoadError);
    creatorStateTake(next.communityLoadError, changes.communityLoadError);
    return next;
}

std::optional<qint64> creatorCommunityId(const CreatorDetail &detail)
{
    // With entry community 7 and communities 3 and 7 the result is 7; without the entry community
    // it is 3.
    if (detail.entryCommunity)
        return detail.entryCommunity->id;
    if (!detail.communities.isEmpty())
        return detail.communities.first().id;
    return std::nullopt;
}
