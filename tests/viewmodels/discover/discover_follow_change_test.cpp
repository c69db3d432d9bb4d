/*
 * Checks how a follow or unfollow event is applied to the state of the discover tabs, without a
 * view model or a server. One state with identical square and following tabs is run through both
 * directions of the event, and the returned copy is compared tab by tab.
 */
#include "viewmodels/discover/discover_follow_change.h"

#include "stores/creator/creator_follow_event.h"

#include <gtest/gtest.h>

namespace {

FeedPost followChangePost(qint64 id, qint64 creatorId)
{
    FeedPost post;
    post.id = id;
    post.creatorId = creatorId;
    return post;
}

TEST(DiscoverFollowChangeTest, AnUnfollowLeavesTheFollowingFeedAndMarksTheCreatorsPostsElsewhere)
{
    DiscoverViewState state;
    // Both tabs get the same posts and cursor, so a difference afterwards comes from the tab's
    // role alone.
    for (const int tab : { DiscoverViewState::kSquareTab, DiscoverViewState::kFollowingTab }) {
        DiscoverTabState shown;
        shown.posts = { followChangePost(1, 7), followChangePost(2, 8) };
        shown.nextCursor = QStringLiteral("c2");
        shown.hasMore = true;
        state.tabs[tab] = shown;
    }
    CreatorFollowEvent event;
    event.creatorId = 7;

    for (const bool following : { true, false }) {
        SCOPED_TRACE(following ? "follow" : "unfollow");
        event.isFollowing = following;
        // The input state is left as it was, which lets both rounds start from the same two posts.
        // On unfollow the following tab loses post 1 of creator 7 and also its cursor, so it
        // offers no further page.
        const DiscoverViewState next = DiscoverFollowChange::appliedTo(state, event);
        const DiscoverTabState &square = next.tabs.value(DiscoverViewState::kSquareTab);
        ASSERT_EQ(square.posts.size(), 2);
        EXPECT_EQ(square.posts[0].isFollowing, following);
        EXPECT_FALSE(square.posts[1].isFollowing) << "another creator's post";
        EXPECT_TRUE(square.hasMore);
        const DiscoverTabState &followed = next.tabs.value(DiscoverViewState::kFollowingTab);
        EXPECT_EQ(followed.posts.size(), following ? 2 : 1);
        EXPECT_EQ(followed.hasMore, following);
        EXPECT_EQ(followed.nextCursor.has_value(), following);
    }
}

} // namespace
