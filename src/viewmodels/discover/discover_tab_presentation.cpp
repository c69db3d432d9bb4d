/*
 * Turns a tab's index and state into what the screen draws, without changing the state. The index
 * picks between post and community content, and whether a first load has succeeded picks between
 * skeleton or error and real content. The same message thus fills the body before that load and
 * becomes a notice above the content after it.
 */
#include "viewmodels/discover/discover_tab_presentation.h"

#include "viewmodels/discover/discover_tab_state.h"
#include "viewmodels/discover/discover_view_state.h"

QString DiscoverTabPresentation::postPill(const FeedPost &post)
{
    // The presence of a creator id alone decides the pill.
    return post.creatorId ? kCreatorPostPill : kLifePostPill;
}

QString DiscoverTabPresentation::postBody(const FeedPost &post)
{
    return post.content.isEmpty() ? post.contentPreview : post.content;
}

std::optional<QString> DiscoverTabPresentation::postFooter(const FeedPost &post)
{
    if (!post.community)
        return std::nullopt;
    return QStringLiteral("来自 ") + post.community->name;
}

QString DiscoverTabPresentation::joinedTitleFor(qsizetype count)
{
    return QStringLiteral("已加入的社区（") + QString::number(count) + QStringLiteral("）");
}

DiscoverTabPresentation DiscoverTabPresentation::of(int tabIndex, const DiscoverTabState &state)
{
    DiscoverTabPresentation shown;
    const bool communities = tabIndex == DiscoverViewState::kCommunitiesTab;
    if (state.hasLoaded && state.message)
        shown.notice = state.message;
    shown.showsFollowingHeader = tabIndex == DiscoverViewState::kFollowingTab;
    if (shown.showsFollowingHeader) {
        // Posts by authors 5, 5, 8 give 5, 8; the walk stops once four authors are found.
        QSet<qint64> seen;
        for (const FeedPost &post : state.posts) {
            if (shown.followingAuthors.size() >= kMaxFollowingAuthors)
                break;
            if (seen.contains(post.author.id))
                continue;
            seen.insert(post.author.id);
            shown.followingAuthors.append(post.author);
        }
    }

    if (!state.hasLoaded) {
        if (state.message)
            shown.body = Body::Error;
        else
            shown.body = communities ? Body::CommunitySkeleton : Body::PostSkeleton;
    } else if (communities) {
        shown.pendingCommunityIds = state.pendingCommunityIds;
        // With more pages to come the tab is not yet called empty, since the next page may bring
        // communities.
        if (state.joinedCommunities.isEmpty() && state.communities.isEmpty() && !state.hasMore) {
            shown.body = Body::EmptyCommunities;
        } else {
            shown.body = Body::Communities;
            shown.joined = state.joinedCommunities;
            shown.joinedTitle = joinedTitleFor(state.joinedCommunities.size());
            for (const CommunitySummary &community : state.communities) {
                if (!community.viewer.isJoined)
                    shown.recommended.append(community);
            }
            // The section can show without a single card: when each loaded community is already
            // joined but more pages remain, it still has to offer the action that loads them.
            shown.showsRecommended = !shown.recommended.isEmpty() || state.hasMore;
            shown.showsMoreCommunities = shown.showsRecommended && state.hasMore;
            shown.moreCommunitiesLoading = state.isLoadingMore;
        }
    } else {
        shown.body = state.posts.isEmpty() ? Body::EmptyPosts : Body::Posts;
    }

    // The communities tab keeps plain space at its end, because its load action sits inside the
    // recommended section.
    if (!communities && state.hasLoaded && state.hasMore)
        shown.end = state.isLoadingMore ? End::LoadingMore : End::LoadMore;
    return shown;
}
