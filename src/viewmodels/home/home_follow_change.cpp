/*
 * Carries a follow or unfollow into a copy of the home content. of() builds the change from an
 * event, filling in a missing follower count from the content where it can, and appliedTo() writes
 * it into the matching creators and posts.
 */
#include "viewmodels/home/home_follow_change.h"

#include "stores/creator/creator_follow_event.h"

#include <algorithm>

HomeContent HomeFollowChange::appliedTo(HomeContent content) const
{
    // There is no early exit, so a creator listed more than once is updated everywhere.
    for (HomeCreator &creator : content.featuredCreators) {
        if (creator.id != creatorId)
            continue;
        creator.isFollowing = following;
        // Without a count in the change, the creator's existing count stays.
        if (followerCount)
            creator.followerCount = *followerCount;
    }
    for (HomePost &post : content.newCreatorPosts) {
        if (post.creatorId == creatorId)
            post.isFollowing = following;
    }
    return content;
}

HomeFollowChange HomeFollowChange::of(const CreatorFollowEvent &event, const HomeContent *content)
{
    HomeFollowChange change { event.creatorId, event.isFollowing, event.followerCount };
    // A count carried by the event wins; without content there is nothing to derive one from.
    if (change.followerCount || !content)
        return change;
    for (const HomeCreator &creator : content->featuredCreators) {
        if (creator.id == event.creatorId) {
            // Uses the flag and count currently shown, so it must run before appliedTo()
            // overwrites them. The first matching creator decides.
            change.followerCount = event.followerCountFor(creator.isFollowing, creator.followerCount);
            break;
        }
    }
    return change;
}

qint64 HomeFollowChange::moved(qint64 count, bool following)
{
    // Following turns 41 into 42, and unfollowing at 0 stays at 0.
    return std::clamp<qint64>(following ? count + 1 : count - 1, 0, CreatorFollowEvent::kMaxFollowerCount);
}
