/*
 * Checks how the state of a discover tab is turned into what the page shows: the body, the end of
 * the list, notices, headers and the text lines of a post. Everything goes through static
 * functions on hand-built states, so no view model, server or event loop takes part. The tab index
 * matters as much as the state, since the same state gives different results on the feed,
 * following and community tabs.
 */
#include "viewmodels/discover/discover_tab_presentation.h"

#include "viewmodels/discover/discover_tab_state.h"

#include <gtest/gtest.h>

namespace {

using Body = DiscoverTabPresentation::Body;
using End = DiscoverTabPresentation::End;

CommunitySummary presentedCommunity(qint64 id, bool joined)
{
    CommunitySummary community;
    community.id = id;
    community.viewer.isJoined = joined;
    return community;
}

// Sets the author but no creator id. The pill text depends on that difference, as the last test
// shows.
FeedPost presentedPost(qint64 id, qint64 authorId)
{
    FeedPost post;
    post.id = id;
    post.author.id = authorId;
    return post;
}

TEST(DiscoverTabPresentationTest, EachStateOfATabPicksItsBodyAndEnd)
{
    // A default state, with nothing loaded and no message, already counts as a first load and
    // gives a skeleton.
    DiscoverTabState loading;
    DiscoverTabState failed;
    failed.message = QStringLiteral("发现页暂时加载失败");
    DiscoverTabState refreshFailed;
    // The loaded flag decides what a message means: without it the tab shows an error body, with
    // it the posts stay and the message becomes a notice.
    refreshFailed.hasLoaded = true;
    refreshFailed.message = QStringLiteral("刷新失败，当前展示上次内容");
    refreshFailed.posts = { presentedPost(1, 5) };
    refreshFailed.hasMore = true;
    refreshFailed.nextCursor = QStringLiteral("c");
    // Copied from the failed refresh, message included, which is why its row below expects a
    // notice too.
    DiscoverTabState loadingMore = refreshFailed;
    loadingMore.isLoadingMore = true;
    // Used for tab 0 and tab 2 alike, so only the tab index selects between the two empty bodies.
    DiscoverTabState emptyCommunities;
    emptyCommunities.hasLoaded = true;
    DiscoverTabState onlyJoined;
    onlyJoined.hasLoaded = true;
    // The same community sits in both lists. That leaves nothing to recommend, yet the tab still
    // has communities to show and is not empty.
    onlyJoined.joinedCommunities = { presentedCommunity(9, true) };
    onlyJoined.communities = { presentedCommunity(9, true) };

    struct Row {
        const char *name;
        int tab;
        DiscoverTabState state;
        Body body;
        End end;
        bool notice;
        bool recommended;
    };
    const std::vector<Row> rows = {
        { "first load of a feed", 0, loading, Body::PostSkeleton, End::Space, false, false },
        { "first load of the communities", 2, loading, Body::CommunitySkeleton, End::Space, false, false },
        { "failed first load", 1, failed, Body::Error, End::Space, false, false },
        { "failed refresh", 0, refreshFailed, Body::Posts, End::LoadMore, true, false },
        { "loading more", 0, loadingMore, Body::Posts, End::LoadingMore, true, false },
        { "an empty feed", 0, emptyCommunities, Body::EmptyPosts, End::Space, false, false },
        { "no communities at all", 2, emptyCommunities, Body::EmptyCommunities, End::Space, false, false },
        { "every recommended one joined", 2, onlyJoined, Body::Communities, End::Space, false, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DiscoverTabPresentation shown = DiscoverTabPresentation::of(row.tab, row.state);
        EXPECT_EQ(shown.body, row.body);
        EXPECT_EQ(shown.end, row.end);
        EXPECT_EQ(shown.notice.has_value(), row.notice);
        EXPECT_EQ(shown.showsRecommended, row.recommended);
        // The header follows from the tab index alone; the failed first load on tab 1 has it as
        // well.
        EXPECT_EQ(shown.showsFollowingHeader, row.tab == 1);
    }
    EXPECT_EQ(DiscoverTabPresentation::of(2, onlyJoined).joinedTitle, QStringLiteral("已加入的社区（1）"));
}

TEST(DiscoverTabPresentationTest, RecommendedCommunitiesLeaveOutJoinedOnesAndOfferMoreWhilePagesRemain)
{
    DiscoverTabState state;
    state.hasLoaded = true;
    // Community 2 is flagged as joined but is not in the joined list. It drops out of the
    // recommendations, while the title, which counts the joined list, still says 0.
    state.communities = { presentedCommunity(1, false), presentedCommunity(2, true), presentedCommunity(3, false) };
    state.hasMore = true;
    state.isLoadingMore = true;
    const DiscoverTabPresentation shown = DiscoverTabPresentation::of(2, state);
    EXPECT_EQ(shown.joinedTitle, QStringLiteral("已加入的社区（0）"));
    // Of 1, 2 and 3 only 1 and 3 remain, in their old order, so index 1 holds 3.
    ASSERT_EQ(shown.recommended.size(), 2);
    EXPECT_EQ(shown.recommended[1].id, 3);
    EXPECT_TRUE(shown.showsMoreCommunities);
    EXPECT_TRUE(shown.moreCommunitiesLoading);
    EXPECT_EQ(shown.end, End::Space) << "the community tab never shows 加载更多";
}

TEST(DiscoverTabPresentationTest, TheFollowingHeaderTakesFourDistinctAuthorsInTheOrderOfTheirFirstPost)
{
    DiscoverTabState state;
    state.hasLoaded = true;
    // The authors in order are 7, 8, 7, 9, 10, 11. The second 7 is skipped, and 11 would be the
    // fifth, so it is left out.
    state.posts = { presentedPost(1, 7), presentedPost(2, 8), presentedPost(3, 7), presentedPost(4, 9),
        presentedPost(5, 10), presentedPost(6, 11) };
    QList<qint64> authors;
    for (const FeedAuthor &author : DiscoverTabPresentation::of(1, state).followingAuthors)
        authors.append(author.id);
    EXPECT_EQ(authors, (QList<qint64> { 7, 8, 9, 10 }));
    // The same posts on the feed tab give no authors, since that tab has no such header.
    EXPECT_TRUE(DiscoverTabPresentation::of(0, state).followingAuthors.isEmpty());
}

TEST(DiscoverTabPresentationTest, PostLinesFollowTheCreatorTheContentAndTheCommunity)
{
    // Without a creator, full content or a community, the post gets the everyday pill, falls back
    // to its preview as body and has no footer.
    FeedPost life = presentedPost(1, 5);
    life.contentPreview = QStringLiteral("预览");
    EXPECT_EQ(DiscoverTabPresentation::postPill(life), QStringLiteral("生活记录"));
    EXPECT_EQ(DiscoverTabPresentation::postBody(life), QStringLiteral("预览"));
    EXPECT_FALSE(DiscoverTabPresentation::postFooter(life));
    // Copied with its preview in place, so the body expected below shows that content wins when
    // both are there.
    FeedPost creator = life;
    creator.creatorId = 3;
    creator.content = QStringLiteral("正文");
    creator.community = FeedCommunity { 4, QStringLiteral("户外社") };
    EXPECT_EQ(DiscoverTabPresentation::postPill(creator), QStringLiteral("创作者动态"));
    EXPECT_EQ(DiscoverTabPresentation::postBody(creator), QStringLiteral("正文"));
    EXPECT_EQ(DiscoverTabPresentation::postFooter(creator), QStringLiteral("来自 户外社"));
}

} // namespace
