/*
 * Decides which follower count and relation a fetched creator is shown with. A running write wins
 * over a remembered event, and an event wins over the fetched values only if it is newer than the
 * fetch; the stored entries change nothing in the creator passed in.
 */
#include "viewmodels/hall/hall_follow_overlay.h"

#include <algorithm>

void HallFollowOverlay::startWrite(qint64 creatorId, qint64 count, bool following)
{
    m_writes.insert(creatorId, Write { count, following });
}

void HallFollowOverlay::endWrite(qint64 creatorId)
{
    m_writes.remove(creatorId);
}

void HallFollowOverlay::remember(const CreatorFollowEvent &event)
{
    m_events.insert(event.creatorId, event);
}

void HallFollowOverlay::clear()
{
    m_writes.clear();
    m_events.clear();
}

CreatorSummary HallFollowOverlay::overlaid(const CreatorSummary &creator, qint64 fetchRevision) const
{
    if (const auto write = m_writes.constFind(creator.id); write != m_writes.constEnd())
        return creator.copyWith({ .followerCount = write->count, .isFollowing = write->following });
    // An event with revision 7 covers a page fetched at 6, but not one fetched at 7.
    if (const auto event = m_events.constFind(creator.id); event != m_events.constEnd() && event->revision > fetchRevision) {
        // An event without a count has it derived from the fetched creator.
        const qint64 count = event->followerCount.value_or(changedFollowerCount(creator, event->isFollowing));
        return creator.copyWith({ .followerCount = count, .isFollowing = event->isFollowing });
    }
    return creator;
}

qint64 HallFollowOverlay::changedFollowerCount(const CreatorSummary &creator, bool isFollowing)
{
    if (isFollowing == creator.isFollowing)
        return creator.followerCount;
    // From 10 followers a follow gives 11 and an unfollow 9; at 0 an unfollow stays at 0.
    const qint64 moved = creator.followerCount + (isFollowing ? 1 : -1);
    return std::clamp<qint64>(moved, 0, CreatorFollowEvent::kMaxFollowerCount);
}
