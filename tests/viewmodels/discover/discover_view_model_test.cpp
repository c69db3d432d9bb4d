/*
 * Exercises the discover view model with real repositories over a fake server: loading and paging
 * of its three tabs, failure messages, timeouts, interaction syncs, joining communities and follow
 * events. Tests call the view model, let the coroutine finish or stop it midway by delaying an
 * answer, and read the tab state and the recorded requests. Some answers depend on a call counter
 * or on flags, so the number and order of calls is part of what is tested. The view model and the
 * interaction coordinator share the same feed repository.
 */
#include "api/client/network_client_fixture.h"
#include "api/community/network_community_repository.h"
#include "api/feed/network_feed_repository.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/creator/creator_follow_event.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/discover/discover_view_model.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The creator id is left out of the JSON altogether when none is given, instead of being sent as
// null.
Json discoverPost(qint64 id, qint64 likes = 1, std::optional<qint64> creatorId = std::nullopt)
{
    Json post { { "id", id }, { "title", "帖子" + std::to_string(id) }, { "like_count", likes },
        { "comment_count", 0 } };
    if (creatorId)
        post["creator_id"] = *creatorId;
    return post;
}

Json discoverCommunity(qint64 id, bool joined = false)
{
    return Json { { "id", id }, { "name", "社区" + std::to_string(id) }, { "viewer", Json { { "is_joined", joined } } } };
}

// Works for posts and communities alike, as only the id of each item is read. Order and repeats
// are kept, so comparisons also catch wrong sorting and duplicates.
QList<qint64> discoverIds(const auto &items)
{
    QList<qint64> ids;
    for (const auto &item : items)
        ids.append(item.id);
    return ids;
}

const QString kGet = QStringLiteral("GET");

class DiscoverViewModelTest : public ::testing::Test {
protected:
    // The members below build on one another in this order: client, repositories, identity,
    // coordinator, view model. Moving one above something it uses would read an uninitialised
    // member.
    NetworkClientFixture f;
    std::shared_ptr<NetworkClient> client = f.client();
    std::shared_ptr<FeedRepository> feed = std::make_shared<NetworkFeedRepository>(client);
    std::shared_ptr<CommunityRepository> communities = std::make_shared<NetworkCommunityRepository>(client);
    SessionIdentity identity { 3, QStringLiteral("42") };
    std::shared_ptr<PostInteractionCoordinator> coordinator
        = std::make_shared<PostInteractionCoordinator>(feed, identity, [this] { return identity; });
    // The user id is padded here but not in the identity above. The follow test relies on both
    // still being taken for the same account.
    DiscoverViewModel viewModel { feed, communities, [this] { return coordinator; },
        DiscoverSessionKey { 3, QStringLiteral(" 42 ") } };

    // Returns a copy, so a test has to call it again after each step to see the new state.
    DiscoverTabState tab(int index) const { return viewModel.state().tab(index); }
    // What a post's detail screen does after a read or one of its actions: the overlay takes the post, and the
    // change reaches the lists on the bus.
    void shareInteractions(const FeedPost &post)
    {
        coordinator->refreshed(post);
        viewModel.postInteractionsChanged(post);
    }
    // Compares the path without its query and keeps the order of sending, so first and last mean
    // the earliest and latest request.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }
};

TEST_F(DiscoverViewModelTest, FeedTabsLoadTheirFirstPageAndPageOnByCursor)
{
    struct Case {
        int index;
        const char *path;
    };
    for (const Case &c : { Case { 0, "/api/v1/feeds/discovery" }, Case { 1, "/api/v1/feeds/following" } }) {
        SCOPED_TRACE(c.path);
        const QString path = QLatin1String(c.path);
        // The second page repeats 2 from the first page and holds 3 twice. Both kinds of repeat
        // must go, which leaves 1, 2, 3.
        f.server.on(kGet, path, [](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
                return FakeResponse::envelope(postListPage(Json::array({ discoverPost(2), discoverPost(3),
                    discoverPost(3) })));
            return FakeResponse::envelope(postListPage(Json::array({ discoverPost(1), discoverPost(2) }), "c2"));
        });
        // Tab 0 is selected from the start, so its first load is also asked for explicitly. The
        // total of two requests below shows that both calls together read the first page once.
        runTask(viewModel.selectTab(c.index));
        if (c.index == 0)
            runTask(viewModel.ensureInitialLoad());
        EXPECT_EQ(discoverIds(tab(c.index).posts), (QList<qint64> { 1, 2 }));
        EXPECT_TRUE(tab(c.index).hasLoaded);
        EXPECT_TRUE(tab(c.index).hasMore);
        EXPECT_FALSE(tab(c.index).message);

        runTask(viewModel.loadMore());
        EXPECT_EQ(discoverIds(tab(c.index).posts), (QList<qint64> { 1, 2, 3 })) << "repeats are added once";
        EXPECT_FALSE(tab(c.index).hasMore);
        EXPECT_FALSE(tab(c.index).nextCursor);
        // There is no cursor left at this point, so this call must end without a request.
        runTask(viewModel.loadMore());

        const QList<RecordedRequest> sent = requestsTo(path);
        ASSERT_EQ(sent.size(), 2) << "nothing more is asked once the server has no more";
        // The first page is asked for without a cursor parameter, not with an empty one.
        EXPECT_EQ(sent[0].rawQuery, QStringLiteral("comment_presentation=v2"));
        EXPECT_EQ(sent[1].rawQuery, QStringLiteral("cursor=c2&comment_presentation=v2"));
    }
    EXPECT_TRUE(tab(2).communities.isEmpty()) << "the community tab was never shown";
}

TEST_F(DiscoverViewModelTest, ANextPageLeavesTheRowsShownBeforeAsTheyWereChanged)
{
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/discovery"), [](const RecordedRequest &request) {
        // A request with a cursor gets post 1 again with its old count of 1, next to the new post
        // 4.
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(postListPage(Json::array({ discoverPost(1, 1), discoverPost(4) })));
        return FakeResponse::envelope(postListPage(Json::array({ discoverPost(1, 1) }), "c2"));
    });
    runTask(viewModel.ensureInitialLoad());
    // The count of 30 exists only in the shown row; the server goes on answering 1. Taking the
    // repeated row from the next page would therefore be visible.
    FeedPost synced;
    synced.id = 1;
    synced.likeCount = 30;
    viewModel.postInteractionsChanged(synced);
    runTask(viewModel.loadMore());
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 1, 4 }));
    EXPECT_EQ(tab(0).posts[0].likeCount, 30) << "the repeat on the next page does not bring the old count back";
}

TEST_F(DiscoverViewModelTest, FailureTextsOfFirstLoadRefreshAndNextPage)
{
    // The counter scripts the answers: call 1 fails, call 2 brings post 1 with cursor c2, and all
    // later calls fail.
    int calls = 0;
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/discovery"), [&](const RecordedRequest &) {
        ++calls;
        if (calls == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        if (calls == 2)
            return FakeResponse::envelope(postListPage(Json::array({ discoverPost(1) }), "c2"));
        return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
    });
    runTask(viewModel.ensureInitialLoad());
    EXPECT_FALSE(tab(0).hasLoaded);
    EXPECT_EQ(tab(0).message, QStringLiteral("发现页暂时加载失败")) << "a server error is not retried";
    // A shown message blocks the automatic load, so the counter stays at 1 until the refresh
    // below.
    runTask(viewModel.ensureInitialLoad());
    EXPECT_EQ(calls, 1) << "a tab showing a message waits for a refresh";

    runTask(viewModel.refresh());
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 1 }));
    EXPECT_FALSE(tab(0).message);

    // Call 3 fails. The cursor and the loaded post must survive it, otherwise the page could not
    // be asked for again.
    runTask(viewModel.loadMore());
    EXPECT_EQ(tab(0).message, QStringLiteral("加载更多失败，请稍后重试"));
    EXPECT_FALSE(tab(0).isLoadingMore);
    EXPECT_EQ(tab(0).nextCursor, QStringLiteral("c2")) << "a failed next page can be asked again";

    // Call 4 fails too, but the tab has loaded before, so the text differs from that of the failed
    // first load.
    runTask(viewModel.refresh());
    EXPECT_EQ(tab(0).message, QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 1 })) << "the shown posts stay";
    EXPECT_FALSE(tab(0).isRefreshing);
}

TEST_F(DiscoverViewModelTest, AFirstLoadTriesOnceMoreAfterATimeOutButARefreshDoesNot)
{
    int calls = 0;
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/discovery"), [&](const RecordedRequest &) {
        ++calls;
        // Calls 1 and 3 get no answer at all. The others return a post whose id is the call
        // number, so the id tells which call filled the tab.
        if (calls == 1 || calls == 3)
            return FakeResponse::never();
        return FakeResponse::envelope(postListPage(Json::array({ discoverPost(calls) })));
    });
    // The longer wait leaves room for the first try to time out and the second to be answered.
    runTask(viewModel.ensureInitialLoad(), 15s);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 2 }));
    EXPECT_FALSE(tab(0).message);

    runTask(viewModel.refresh(), 15s);
    // A second try would have made this 4 and brought post 4. Instead post 2 stays, with the
    // refresh message.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(tab(0).message, QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 2 }));
}

TEST_F(DiscoverViewModelTest, CommunityTabShowsWhatEachOfItsTwoRequestsBrought)
{
    // The handlers capture these flags by reference, so changing one between refreshes changes the
    // next answer without registering the path again.
    bool joinedFails = true;
    bool recommendedFails = true;
    f.server.on(kGet, QStringLiteral("/api/v1/me/communities"), [&](const RecordedRequest &) {
        return joinedFails ? FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } })
                           : FakeResponse::envelope(postListPage(Json::array({ discoverCommunity(9, true) })));
    });
    f.server.on(kGet, QStringLiteral("/api/v1/communities"), [&](const RecordedRequest &request) {
        if (recommendedFails)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } });
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(postListPage(Json::array({ discoverCommunity(2), discoverCommunity(3) })));
        return FakeResponse::envelope(postListPage(Json::array({ discoverCommunity(1), discoverCommunity(2) }), "k2"));
    });

    // With both requests failing the tab has nothing to show, so it is not loaded and carries the
    // same text as a failed feed.
    runTask(viewModel.selectTab(2));
    EXPECT_FALSE(tab(2).hasLoaded);
    EXPECT_EQ(tab(2).message, QStringLiteral("发现页暂时加载失败"));

    recommendedFails = false;
    // One of the two succeeding is enough to count as loaded; the message then says that a part is
    // missing.
    runTask(viewModel.refresh());
    EXPECT_TRUE(tab(2).hasLoaded);
    EXPECT_EQ(tab(2).message, QStringLiteral("部分社区内容加载失败，可稍后重试"));
    EXPECT_EQ(discoverIds(tab(2).communities), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(tab(2).joinedCommunities.isEmpty());

    joinedFails = false;
    runTask(viewModel.refresh());
    EXPECT_FALSE(tab(2).message);
    EXPECT_EQ(discoverIds(tab(2).joinedCommunities), (QList<qint64> { 9 }));

    // Page k2 brings 2 and 3, and the repeated 2 is dropped. The cursor belongs to the recommended
    // list only.
    runTask(viewModel.loadMore());
    EXPECT_EQ(discoverIds(tab(2).communities), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(discoverIds(tab(2).joinedCommunities), (QList<qint64> { 9 })) << "only the recommended list pages";

    const QList<RecordedRequest> joined = requestsTo(QStringLiteral("/api/v1/me/communities"));
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_EQ(joined[0].rawQuery, QStringLiteral("scope=joined"));
    const QList<RecordedRequest> recommended = requestsTo(QStringLiteral("/api/v1/communities"));
    EXPECT_EQ(recommended.last().rawQuery, QStringLiteral("cursor=k2"));
    // The community list is asked for without parameters at first, unlike the feeds, which send
    // the comment presentation each time.
    EXPECT_EQ(recommended.first().rawQuery, QString());
}

TEST_F(DiscoverViewModelTest, SyncedCountsReplaceThePostInEveryTabAndWinOverAPageInFlight)
{
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/following"),
        FakeResponse::envelope(postListPage(Json::array({ discoverPost(7, 1), discoverPost(8, 1) }))));
    // Slow enough for a sync to fall between the start of the load and its answer.
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/discovery"),
        FakeResponse::envelope(postListPage(Json::array({ discoverPost(7, 1), discoverPost(5, 1) }))).withDelay(300));
    runTask(viewModel.selectTab(1));

    // Post 5 is synced before the discovery load starts, so its 40 likes must not replace what the
    // newer page says.
    FeedPost before;
    before.id = 5;
    before.likeCount = 40;
    shareInteractions(before);

    // Not awaited, because the sync below has to happen while this load is still running.
    const QCoro::Task<void> selecting = viewModel.selectTab(0);
    (void)selecting;
    // Makes sure the load has begun: a sync from here on is newer than the page, while the one
    // above is older.
    runUntil([&] { return tab(0).isLoading; });
    FeedPost synced;
    synced.id = 7;
    synced.likeCount = 99;
    synced.commentCount = 4;
    synced.isLiked = true;
    synced.isBookmarked = true;
    // A title differing from the server's reveals whether more than counts and flags is copied.
    synced.title = QStringLiteral("别的标题");
    shareInteractions(synced);
    EXPECT_EQ(tab(1).posts[0].likeCount, 99) << "a loaded tab changes at once";
    EXPECT_EQ(tab(1).posts[0].title, QStringLiteral("帖子7")) << "only the counts and flags are taken";

    runUntil([&] { return tab(0).hasLoaded; });
    // The page says 1 like for both posts. Post 7 shows 99, as it was synced during the load, and
    // post 5 shows the page's 1, as its sync of 40 came earlier.
    const FeedPost loaded = tab(0).posts[0];
    EXPECT_EQ(loaded.likeCount, 99) << "the page in flight is older than the sync";
    EXPECT_EQ(loaded.commentCount, 4);
    EXPECT_TRUE(loaded.isLiked);
    EXPECT_TRUE(loaded.isBookmarked);
    EXPECT_EQ(tab(0).posts[1].likeCount, 1) << "a sync before the load began does not override it";
    // Post 8 was not shared with the coordinator, so resolving it returns it unchanged.
    EXPECT_EQ(coordinator->state().resolve(tab(1).posts[1]), tab(1).posts[1]);
    EXPECT_EQ(coordinator->state().resolve(tab(1).posts[0]).likeCount, 99) << "the coordinator has it too";
}

TEST_F(DiscoverViewModelTest, JoiningAndLeavingMoveTheCommunityBetweenTheLists)
{
    f.server.on(kGet, QStringLiteral("/api/v1/me/communities"),
        FakeResponse::envelope(postListPage(Json::array({ discoverCommunity(9, true) }))));
    f.server.on(kGet, QStringLiteral("/api/v1/communities"),
        FakeResponse::envelope(postListPage(Json::array({ discoverCommunity(1), discoverCommunity(2) }))));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership"),
        FakeResponse::envelope(Json { { "joined", true } }).withDelay(200));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/communities/9/membership"),
        FakeResponse::envelope(Json { { "joined", false } }));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/2/membership"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } }));
    runTask(viewModel.selectTab(2));

    // The coroutine runs up to its first wait inside this call, so the pending mark checked next
    // is already set while the answer is 200 ms away.
    QCoro::Task<void> joining = viewModel.toggleCommunityMembership(1);
    EXPECT_TRUE(tab(2).pendingCommunityIds.contains(1));
    runTask(viewModel.toggleCommunityMembership(1));
    runTask(std::move(joining));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/communities/1/membership")), 1)
        << "a second toggle while the first runs is ignored";
    // A joined community is appended to the joined list and also stays in the recommended one with
    // its flag set. Leaving it out of the display is up to the presentation.
    EXPECT_EQ(discoverIds(tab(2).joinedCommunities), (QList<qint64> { 9, 1 }));
    EXPECT_EQ(discoverIds(tab(2).communities), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(tab(2).communities[0].viewer.isJoined);
    EXPECT_TRUE(tab(2).pendingCommunityIds.isEmpty());

    // Community 9 was only in the joined list. Leaving takes it out there and appends it to the
    // recommended list, so it can still be joined again.
    runTask(viewModel.toggleCommunityMembership(9));
    EXPECT_EQ(discoverIds(tab(2).joinedCommunities), (QList<qint64> { 1 }));
    EXPECT_EQ(discoverIds(tab(2).communities), (QList<qint64> { 1, 2, 9 }));

    // The server refuses this join. The pending mark must go all the same, and the community must
    // stay as not joined.
    runTask(viewModel.toggleCommunityMembership(2));
    EXPECT_EQ(tab(2).message, QStringLiteral("社区操作失败，请稍后重试"));
    EXPECT_TRUE(tab(2).pendingCommunityIds.isEmpty());
    EXPECT_FALSE(tab(2).communities[1].viewer.isJoined);
    // Id 404 is in neither list. The message checked next is still the one from the failed join,
    // neither cleared nor replaced.
    runTask(viewModel.toggleCommunityMembership(404));
    EXPECT_EQ(tab(2).message, QStringLiteral("社区操作失败，请稍后重试")) << "an unknown community is ignored";
}

TEST_F(DiscoverViewModelTest, AnUnfollowDropsThatCreatorFromTheFollowingTabAndRefreshesIt)
{
    // Both tabs get the same posts, 1 by creator 5 and 2 by creator 6. Only the following feed has
    // a further page, f2.
    const Json posts = Json::array({ discoverPost(1, 1, 5), discoverPost(2, 1, 6) });
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/discovery"), FakeResponse::envelope(postListPage(posts)));
    f.server.on(kGet, QStringLiteral("/api/v1/feeds/following"), FakeResponse::envelope(postListPage(posts, "f2")));
    runTask(viewModel.ensureInitialLoad());
    runTask(viewModel.selectTab(1));

    // Names a creator who is on the tab but user 43 instead of 42, so only the session can be the
    // reason for ignoring it.
    CreatorFollowEvent other { .creatorId = 5, .isFollowing = false, .session = { 3, QStringLiteral("43") } };
    viewModel.creatorFollowChanged(other);
    EXPECT_EQ(tab(1).posts.size(), 2) << "another account's event is ignored";

    CreatorFollowEvent unfollow { .creatorId = 5, .isFollowing = false, .session = identity, .revision = 1 };
    viewModel.creatorFollowChanged(unfollow);
    // Read straight after the call, before the reload is answered: post 1 is gone at once, and the
    // further page that f2 promised is no longer offered.
    EXPECT_EQ(discoverIds(tab(1).posts), (QList<qint64> { 2 }));
    EXPECT_FALSE(tab(1).hasMore);
    EXPECT_EQ(discoverIds(tab(0).posts), (QList<qint64> { 1, 2 }));
    EXPECT_FALSE(tab(0).posts[0].isFollowing);
    // The request is recorded before its answer is applied, so a second wait follows for the end
    // of the refresh.
    runUntil([&] { return requestsTo(QStringLiteral("/api/v1/feeds/following")).size() == 2; });
    runUntil([&] { return !tab(1).isRefreshing; });
    // The server still lists post 1, so its return shows that the rows come from the reload and
    // not from the local removal.
    EXPECT_EQ(discoverIds(tab(1).posts), (QList<qint64> { 1, 2 })) << "the visible following feed reloads at once";
}

} // namespace
