// The discover view model's answers to changes made elsewhere (post interactions and follow events from the change
// bus) and its community membership.
#include "viewmodels/discover/discover_view_model.h"

#include "api/community/community_repository.h"
#include "async/fire_and_forget.h"
#include "stores/creator/creator_follow_event.h"
#include "stores/post/post_interaction_coordinator.h"
#include "viewmodels/discover/discover_list_merge.h"

#include <QPointer>

#include <utility>

void DiscoverViewModel::postInteractionsChanged(const FeedPost &post)
{
    // Raised before the entry is stored, so a change always gets a higher number than a load read
    // at its start: a load that read 4 sees the next change as 5. A further change to the same
    // post replaces its entry.
    ++m_lateRevision;
    m_latePosts.insert(post.id, LatePost { post, m_lateRevision });
    DiscoverViewState next = state();
    for (auto tab = next.tabs.begin(); tab != next.tabs.end(); ++tab) {
        for (FeedPost &shown : tab->posts) {
            if (shown.id != post.id)
                continue;
            // Only these counts and flags are taken over; the other fields of the listed row stay
            // as the feed delivered them.
            shown = shown.copyWith({ .likeCount = post.likeCount,
                .commentCount = post.commentCount,
                .isLiked = post.isLiked,
                .isBookmarked = post.isBookmarked });
        }
    }
    setState(std::move(next));
}

void DiscoverViewModel::creatorFollowChanged(const CreatorFollowEvent &event)
{
    if (m_disposed || !m_sessionKey.matches(event.session))
        return;
    DiscoverViewState next = state();
    for (auto tab = next.tabs.begin(); tab != next.tabs.end(); ++tab) {
        // An unfollow removes the creator's posts from the following tab only. In the other tabs,
        // and for a follow, the posts stay and just change their isFollowing flag.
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
            // Without a cursor loadMore() returns at once, so the shortened list is not paged on
            // until a reload brings a new cursor.
            tab->nextCursor = std::nullopt;
            tab->hasMore = false;
        }
    }
    setState(std::move(next));
    if (!state().tab(DiscoverViewState::kFollowingTab).hasLoaded)
        return;
    m_staleTabs.insert(DiscoverViewState::kFollowingTab);
    // A hidden following tab keeps its mark and reloads when it is selected.
    if (state().selectedTab == DiscoverViewState::kFollowingTab)
        fireAndForget(refresh());
}

QCoro::Task<void> DiscoverViewModel::toggleCommunityMembership(qint64 communityId)
{
    constexpr int index = DiscoverViewState::kCommunitiesTab;
    const DiscoverTabState tab = state().tab(index);
    if (tab.pendingCommunityIds.contains(communityId))
        co_return;
    std::optional<CommunitySummary> community;
    for (const QList<CommunitySummary> *list : { &tab.joinedCommunities, &tab.communities }) {
        for (const CommunitySummary &item : *list) {
            if (!community && item.id == communityId)
                community = item;
        }
    }
    if (!community)
        co_return;
    QSet<qint64> pending = tab.pendingCommunityIds;
    pending.insert(communityId);
    // The id in the state is what turns away a second toggle of the same community; it is removed
    // again with either outcome below.
    setTab(index, tab.copyWith({ .message = std::optional<QString>(), .pendingCommunityIds = pending }));

    const QPointer<DiscoverViewModel> self(this);
    const DiscoverSessionKey key = m_sessionKey;
    std::optional<CommunitySummary> changed;
    try {
        QCoro::Task<CommunitySummary> setting
            = m_communityRepository->setMembership(*community, !community->viewer.isJoined);
        // If the request throws, `changed` stays empty, and that alone marks the failure further
        // down.
        changed.emplace(co_await std::move(setting));
    } catch (...) {
    }
    // An answer for a holder of an earlier build (another account) is dropped.
    if (!self || self->m_disposed || self->m_sessionKey != key)
        co_return;
    // Taken anew, because other toggles or a reload may have changed the tab during the wait.
    DiscoverTabState next = state().tab(index);
    next.pendingCommunityIds.remove(communityId);
    if (!changed) {
        next.message = QStringLiteral("社区操作失败，请稍后重试");
        setTab(index, std::move(next));
        co_return;
    }
    next.communities = DiscoverListMerge::upsert(next.communities, *changed);
    // The branch follows the answered membership, not the requested one. A community that was left
    // disappears from the joined list but is still updated among the recommendations.
    if (changed->viewer.isJoined) {
        next.joinedCommunities = DiscoverListMerge::upsert(next.joinedCommunities, *changed);
    } else {
        next.joinedCommunities.removeIf([&](const CommunitySummary &item) { return item.id == communityId; });
    }
    setTab(index, std::move(next));
}
