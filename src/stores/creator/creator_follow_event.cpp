/*
 * Works out the follower count an item shows once a follow event is applied to it.
 */
#include "stores/creator/creator_follow_event.h"

#include <algorithm>

qint64 CreatorFollowEvent::followerCountFor(bool itemIsFollowing, qint64 itemFollowerCount) const
{
    if (followerCount)
        return *followerCount;
    if (itemIsFollowing == isFollowing)
        return itemFollowerCount;
    // An unfollow at 0 would give -1, which the clamp raises to 0.
    const qint64 moved = isFollowing ? itemFollowerCount + 1 : itemFollowerCount - 1;
    return std::clamp<qint64>(moved, 0, kMaxFollowerCount);
}
