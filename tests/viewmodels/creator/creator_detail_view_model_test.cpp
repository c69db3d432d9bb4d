/*
 * Checks the creator page's view model against a fake HTTP server: its first load, the two lists
 * of posts, following, refreshing and joining the entry community. Holders come from a provider
 * container signed in as user 42, and the tests wait on the event loop for tasks or for the state
 * to stop loading. Much of the work is about timing: an answer is delayed or withheld while the
 * account, the page or a follow changes, and the state is checked before and after it arrives.
 * Late answers must not reach a state they were not asked for.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_follow_providers.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_detail_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kCreatorGet = QStringLiteral("GET");

// Fields in extra are added or replace the defaults, so a test names just what differs; passing a
// follower_count of 12 overrides the 0 here.
Json creatorDetailJson(qint64 id, Json extra = Json::object())
{
    Json detail { { "id", id }, { "display_name", "阿岚" }, { "follower_count", 0 }, { "is_following", false },
        { "comment_presentation", "v2" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        detail[it.key()] = it.value();
    return detail;
}

// The title can be set so that two answers with the same id can be told apart when pages are
// merged.
Json creatorPostJson(qint64 id, const std::string &title = "动态")
{
    return Json { { "id", id }, { "title", title }, { "like_count", 1 } };
}

QList<qint64> creatorPostIds(const QList<FeedPost> &posts)
{
    QList<qint64> ids;
    for (const FeedPost &post : posts)
        ids.append(post.id);
    return ids;
}

class CreatorDetailViewModelTest : public ::testing::Test {
protected:
    // Declared before the container, which takes f.client() during its own construction and, being
    // destroyed first, never outlives the client.
    NetworkClientFixture f;
    ProviderContainer container { { networkClientProvider.overrideWithValue(f.client()) } };

    // Tokens are made from the user id, so "43" gives "a-43" and "r-43" and no two users share
    // one. Calling it again in the middle of a test is how the account is switched.
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, std::nullopt, QStringLiteral("r-") + userId,
                { .persist = false, .userId = userId });
    }

    // The session has to exist before a test first asks for a holder, since building the holder
    // already sends requests for the signed-in account.
    void SetUp() override { signIn(QStringLiteral("42")); }

    std::shared_ptr<CreatorDetailViewModel> viewModel(qint64 id = 9)
    {
        return container.read(creatorDetailViewModelProvider(id).notifier());
    }

    // Builds the holder and waits for its first value (or failure).
    std::shared_ptr<CreatorDetailViewModel> loaded(qint64 id = 9)
    {
        const auto holder = viewModel(id);
        runUntil([&] { return !holder->state().isLoading(); });
        return holder;
    }

    // Reads the state anew at each call, so two calls around a step show the value before and
    // after it. It is meant for moments when the state holds a value; tests in doubt check
    // hasValue() first.
    CreatorDetailViewState value(qint64 id = 9) { return viewModel(id)->state().value(); }

    // The path must match as a whole: asking for /api/v1/creators/9 does not count the requests to
    // /api/v1/creators/9/posts.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    // Serves both addresses the first load reads. Without a second argument the list of posts is
    // an empty page, for tests that look only at the detail.
    void serveCreator(Json detail, Json posts = postListPage(Json::array()))
    {
        f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(detail));
        f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), FakeResponse::envelope(posts));
    }
};

TEST_F(CreatorDetailViewModelTest, TheCommunityListedIsTheEntryCommunityElseTheFirstOfTheCreators)
{
    struct Case {
        const char *name;
        Json extra;
        std::optional<qint64> community;
    };
    const Json both = Json::array({ Json { { "id", 31 } }, Json { { "id", 32 } } });
    const std::vector<Case> cases {
        { "no community at all", Json::object(), std::nullopt },
        { "communities only", Json { { "communities", both } }, 31 },
        { "entry community outside the list", Json { { "communities", both }, { "entry_community", Json { { "id", 40 } } } }, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server and one container. Recorded requests are cleared so that the
        // counts below belong to this case, and handlers so that no community answer is left over
        // from the case before.
        f.server.clear();
        f.server.clearHandlers();
        serveCreator(creatorDetailJson(9, c.extra), postListPage(Json::array({ creatorPostJson(1) }), "p2"));
        // Every community is answered alike, so a wrong choice would not fail by itself; the check
        // on the exact path shows which community was asked.
        f.server.onPrefix(kCreatorGet, QStringLiteral("/api/v1/communities/"), [](const RecordedRequest &) {
            return FakeResponse::envelope(postListPage(Json::array({ creatorPostJson(5) }), "c2"));
        });
        // The container would otherwise keep the detail read in the previous case, and the new
        // extra fields would not be seen.
        container.invalidate(creatorPublicDetailProvider(9));
        const auto holder = loaded();
        ASSERT_TRUE(holder->state().hasValue()) << holder->state().errorMessage().toStdString();
        const CreatorDetailViewState state = holder->state().value();
        EXPECT_EQ(creatorPostIds(state.posts), (QList<qint64> { 1 }));
        EXPECT_EQ(state.nextPostsCursor, QStringLiteral("p2"));
        EXPECT_TRUE(state.hasMorePosts);
        // value(0) gives an empty request when none was sent, so a missing request fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/creators/9/posts")).value(0).rawQuery,
            QStringLiteral("comment_presentation=v2"));
        // With no community to list, the load consists of two requests, the detail and the
        // creator's posts, and asking for more community posts must not add a third.
        if (!c.community) {
            EXPECT_TRUE(state.communityPosts.isEmpty());
            EXPECT_FALSE(state.hasMoreCommunityPosts);
            runTask(holder->loadMoreCommunityPosts());
            EXPECT_EQ(f.server.requests().size(), 2) << "no community request at all";
            continue;
        }
        // The expected id goes into the path: 31 is the first of the creator's communities, and 40
        // wins over them although it is not in their list.
        const QString path = QStringLiteral("/api/v1/communities/%1/posts").arg(*c.community);
        const QList<RecordedRequest> sent = requestsTo(path);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].rawQuery, QStringLiteral("sort=latest&comment_presentation=v2"));
        EXPECT_EQ(creatorPostIds(state.communityPosts), (QList<qint64> { 5 }));
        runTask(holder->loadMoreCommunityPosts());
        ASSERT_EQ(requestsTo(path).size(), 2);
        // The next page keeps the sort order of the first and adds the cursor "c2" from its
        // answer.
        EXPECT_EQ(requestsTo(path)[1].rawQuery, QStringLiteral("sort=latest&cursor=c2&comment_presentation=v2"));
    }
}

TEST_F(CreatorDetailViewModelTest, NextPagesMergeByIdStopWithoutMoreAndMarkFailures)
{
    // Counts the requests that carry a cursor; first pages return before it is raised.
    int pages = 0;
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorDetailJson(9)));
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), [&](const RecordedRequest &request) {
        const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
        if (!cursor)
            return FakeResponse::envelope(
                postListPage(Json::array({ creatorPostJson(6), creatorPostJson(7, "旧") }), "p2"));
        // The first attempt at a next page fails and the later ones succeed, so the test can go
        // through a failure and its retry with one handler.
        if (++pages == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        // The good page repeats post 7 with a new title and comes with no further cursor, which
        // covers both the merge and the end of the list.
        return FakeResponse::envelope(postListPage(Json::array({ creatorPostJson(8), creatorPostJson(7, "新") })));
    });
    const auto holder = loaded();

    runTask(holder->loadMorePosts());
    EXPECT_TRUE(value().postsLoadError);
    EXPECT_FALSE(value().loadingMorePosts);
    // A failed page marks the error and leaves the posts alone; the cursor must survive as well
    // for the retry to ask for the same page.
    EXPECT_EQ(creatorPostIds(value().posts), (QList<qint64> { 6, 7 }));

    // Started without waiting, so the loading flag can be seen and the next call meets a page
    // already on its way.
    QCoro::Task<void> next = holder->loadMorePosts();
    EXPECT_TRUE(value().loadingMorePosts);
    EXPECT_FALSE(value().postsLoadError) << "a new attempt clears the flag";
    // Ends at once without a request. Without this guard the same cursor would be asked twice and
    // the total below would be four.
    runTask(holder->loadMorePosts());
    runTask(std::move(next));
    // Posts 6 and 7 merged with 8 and 7 give 6, 7, 8: a known id is replaced where it stands and a
    // new one goes to the end.
    EXPECT_EQ(creatorPostIds(value().posts), (QList<qint64> { 6, 7, 8 })) << "7 keeps its place";
    EXPECT_EQ(value().posts[1].title, QStringLiteral("新")) << "with the newer content";
    EXPECT_FALSE(value().hasMorePosts);
    // The cursor stays although the list has ended, so hasMorePosts and not the cursor must decide
    // whether to ask again.
    EXPECT_EQ(value().nextPostsCursor, QStringLiteral("p2")) << "a cursor is never cleared";

    runTask(holder->loadMorePosts());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/creators/9/posts")).size(), 3)
        << "one first page, one failed and one good next page; a second call while loading sent nothing";
}

TEST_F(CreatorDetailViewModelTest, FollowShowsTheCountAtOnceAndKeepsItOnlyWhenTheServerChangedIt)
{
    serveCreator(creatorDetailJson(9));
    // Captured by reference, so setting it to false later changes what the same handler answers.
    bool changed = true;
    // The answer's count of 500 is far from the 1 shown, so taking it over would be noticed. The
    // delay leaves the follow open for the checks on the state before the answer.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"), [&](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "is_following", true }, { "follower_count", 500 }, { "changed", changed },
                                        { "projection_pending", true } })
            .withDelay(50);
    });
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::envelope(Json { { "is_following", false }, { "follower_count", 0 }, { "changed", true } }));
    const auto holder = loaded();
    std::optional<CreatorFollowEvent> published;
    // The subscription has to stay alive for the events to be recorded, which is why its result is
    // kept in a variable that is not read again.
    const auto watch = container.listen(creatorFollowCoordinatorProvider,
        [&](const CreatorFollowCoordinatorState &state) { published = state.lastEvent; });

    // The part of the task before its first wait has run when the call returns: the flag is
    // turned, the count goes from 0 to 1, and followSubmitting guards against a second tap.
    QCoro::Task<void> following = holder->toggleFollow();
    EXPECT_TRUE(value().detail.summary.isFollowing);
    EXPECT_EQ(value().detail.summary.followerCount, 1) << "0 followers show 1 at once";
    EXPECT_TRUE(value().followSubmitting);
    // Toggling again while the first is being sent does nothing. If it were let through, it would
    // turn the follow into an unfollow.
    runTask(holder->toggleFollow());
    runTask(std::move(following));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9")), 1);
    EXPECT_EQ(value().detail.summary.followerCount, 1) << "the server's count is not used";
    EXPECT_FALSE(value().followSubmitting);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->followerCount, 1) << "published with the count even while the projection is pending";
    EXPECT_TRUE(published->isFollowing);

    // An unfollow takes the count from 1 back to 0, and the next follow raises it to 1 again, so
    // the count moves with each confirmed change.
    runTask(holder->toggleFollow());
    EXPECT_FALSE(value().detail.summary.isFollowing);
    EXPECT_EQ(value().detail.summary.followerCount, 0);
    runTask(holder->toggleFollow());
    EXPECT_EQ(value().detail.summary.followerCount, 1);

    // Reset to not following with 0 to see an unchanged answer.
    runTask(holder->toggleFollow());
    // From here the server reports that nothing changed, as when the user already follows from
    // elsewhere. The count shown rises from 0 to 1 at once and must fall back to 0, while the flag
    // follows the answer.
    changed = false;
    runTask(holder->toggleFollow());
    EXPECT_TRUE(value().detail.summary.isFollowing) << "the server's flag";
    EXPECT_EQ(value().detail.summary.followerCount, 0) << "the count from before the attempt";
}

TEST_F(CreatorDetailViewModelTest, AFailedUnfollowRollsBackAndReachesTheCaller)
{
    serveCreator(creatorDetailJson(9, Json { { "is_following", true }, { "follower_count", 12 } }));
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    const auto holder = loaded();
    // The task's exception comes out through runTask, so the caller can show it. The rollback is
    // done by then, as the checks that follow do not wait for anything more.
    EXPECT_THROW(runTask(holder->toggleFollow()), ApiException);
    EXPECT_TRUE(value().detail.summary.isFollowing);
    EXPECT_EQ(value().detail.summary.followerCount, 12);
    EXPECT_FALSE(value().followSubmitting);
}

TEST_F(CreatorDetailViewModelTest, AFollowAnsweredAfterAnAccountSwitchTouchesNothingAndPublishesNothing)
{
    serveCreator(creatorDetailJson(9));
    // The late answer is a success, and so would change the flag and publish an event if it were
    // applied to the new account's page.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::envelope(Json { { "is_following", true }, { "changed", true } }).withDelay(200));
    const auto holder = loaded();
    std::optional<CreatorFollowEvent> published;
    const auto watch = container.listen(creatorFollowCoordinatorProvider,
        [&](const CreatorFollowCoordinatorState &state) { published = state.lastEvent; });
    QCoro::Task<void> following = holder->toggleFollow();
    // Switches the account while the follow is on its way, before its answer can be handled.
    signIn(QStringLiteral("43"));
    // Taken right after the switch, with no turn of the event loop between, so the old page must
    // be gone at once and not just when the new one has loaded.
    const AsyncValue<CreatorDetailViewState> before = viewModel()->state();
    EXPECT_FALSE(before.hasValue()) << "the other account's creator page is not shown to the new one";
    runTask(std::move(following));
    EXPECT_FALSE(published);
    // The page is built again for user 43, and its own detail, which says not following, has to be
    // the one that remains.
    runUntil([&] { return !holder->state().isLoading(); });
    ASSERT_TRUE(holder->state().hasValue());
    EXPECT_FALSE(value().detail.summary.isFollowing) << "the new build's value, untouched by the late answer";
}

// A follow failing after the account changed is not rolled back onto the new account's page (which would show
// the old account's creator while the new one loads) and reaches no caller.
TEST_F(CreatorDetailViewModelTest, AFollowFailingAfterAnAccountSwitchLeavesTheNewAccountsPageAlone)
{
    serveCreator(creatorDetailJson(9, Json { { "follower_count", 12 } }));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }).withDelay(100));
    const auto holder = loaded();
    // Replaced after the first load, so that the build for the new account stays in its loading
    // state to the end. A wrong rollback would then show as a value where there should be none.
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), FakeResponse::never());
    QCoro::Task<void> following = holder->toggleFollow();
    signIn(QStringLiteral("43"));
    ASSERT_FALSE(viewModel()->state().hasValue()) << "the new account's build loads";
    // The same failure is thrown to the caller while the account stays the same; after a switch it
    // is swallowed, since it concerns a user who is gone.
    EXPECT_NO_THROW(runTask(std::move(following)));
    EXPECT_TRUE(holder->state().isLoading());
    EXPECT_FALSE(holder->state().hasValue()) << "nothing of the other account shows while the new one loads";
}

// The detail is held back for 100 ms so that the events below arrive before there is any value to
// apply them to. They must be kept and applied once the detail is in.
TEST_F(CreatorDetailViewModelTest, AFollowEventOfThisCreatorDuringTheFirstLoadIsInTheLoadedDetail)
{
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"),
        FakeResponse::envelope(creatorDetailJson(9, Json { { "follower_count", 10 } })).withDelay(100));
    f.server.on(
        kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), FakeResponse::envelope(postListPage(Json::array())));
    const auto holder = viewModel();
    const auto follows = container.read(creatorFollowCoordinatorProvider.notifier());
    const SessionIdentity current = container.read(sessionIdentityProvider);
    // No count is given, so the loaded one is moved by one: 10 followers become 11.
    follows->publish(9, current, std::nullopt, true);
    // An event for another creator, with values that would show clearly, 99 and not following, if
    // the id were not compared.
    follows->publish(10, current, 99, false);
    runUntil([&] { return !holder->state().isLoading(); });
    EXPECT_TRUE(value().detail.summary.isFollowing);
    EXPECT_EQ(value().detail.summary.followerCount, 11) << "moved by one; creator 10's event is ignored";

    // This event carries a count, which is taken as it is: 3, not 11 less one.
    follows->publish(9, current, 3, false);
    EXPECT_FALSE(value().detail.summary.isFollowing);
    EXPECT_EQ(value().detail.summary.followerCount, 3) << "a later event applies to the shown value";
}

TEST_F(CreatorDetailViewModelTest, RefreshIsIgnoredDuringTheFirstLoadAndAFailureBringsTheListsBack)
{
    // The first read succeeds after a delay and later ones fail, which gives one first load and
    // one failed refresh. The count also shows whether a refresh sent anything.
    int reads = 0;
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), [&](const RecordedRequest &) {
        ++reads;
        if (reads == 1)
            return FakeResponse::envelope(creatorDetailJson(9)).withDelay(50);
        return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
    });
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"),
        FakeResponse::envelope(postListPage(Json::array({ creatorPostJson(3) }), "p2")));
    const auto holder = viewModel();
    runTask(holder->refresh());
    EXPECT_TRUE(holder->state().isLoading()) << "a refresh during the first load does nothing";
    runUntil([&] { return !holder->state().isLoading(); });
    EXPECT_EQ(reads, 1);

    // The failure goes to the caller and not into the state: afterwards the page again holds its
    // value, without an error and no longer loading.
    EXPECT_THROW(runTask(holder->refresh()), ApiException);
    EXPECT_EQ(reads, 2);
    ASSERT_TRUE(holder->state().hasValue());
    EXPECT_FALSE(holder->state().isLoading());
    EXPECT_FALSE(holder->state().hasError());
    EXPECT_EQ(creatorPostIds(value().posts), (QList<qint64> { 3 }));
    EXPECT_FALSE(holder->isRefreshing());
}

TEST_F(CreatorDetailViewModelTest, ANextPageFinishingAfterARefreshBeganIsDropped)
{
    // Numbers the first pages, and the number becomes the post's id: the load shows post 1 and the
    // refresh shows post 2, so the list tells which one it came from.
    int firstPages = 0;
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorDetailJson(9)));
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), [&](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(postListPage(Json::array({ creatorPostJson(99) }))).withDelay(200);
        ++firstPages;
        return FakeResponse::envelope(postListPage(Json::array({ creatorPostJson(firstPages) }), "p2"));
    });
    const auto holder = loaded();
    // The next page takes 200 ms, so the refresh begins while it is open, and its answer belongs
    // to a list that has since been replaced.
    QCoro::Task<void> next = holder->loadMorePosts();
    runTask(holder->refresh());
    runTask(std::move(next));
    // Merging the late page would give 2 and 99 and would also end the list, as that page has no
    // cursor. Neither may happen, and the loading flag must not be left set.
    EXPECT_EQ(creatorPostIds(value().posts), (QList<qint64> { 2 }));
    EXPECT_TRUE(value().hasMorePosts);
    EXPECT_FALSE(value().loadingMorePosts);
}

TEST_F(CreatorDetailViewModelTest, JoiningTheEntryCommunityPostsOnceAndReadsTheCreatorAgain)
{
    int reads = 0;
    // The community counts as joined from the second read on, so the flag turning true proves that
    // the detail was read again after joining.
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), [&](const RecordedRequest &) {
        ++reads;
        return FakeResponse::envelope(
            creatorDetailJson(9, Json { { "entry_community", Json { { "id", 40 }, { "is_joined", reads > 1 } } } }));
    });
    f.server.on(
        kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), FakeResponse::envelope(postListPage(Json::array())));
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/communities/40/posts"),
        FakeResponse::envelope(postListPage(Json::array())));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/9/entry-community-memberships"),
        FakeResponse::envelope(Json { { "community", Json { { "id", 40 }, { "name", "读书会" }, { "is_joined", true } } } }));
    const auto holder = loaded();
    EXPECT_FALSE(value().detail.entryCommunity->isJoined);

    // The name is found only in the answer to the POST, so the returned community is the one from
    // that answer and not the one in the loaded detail.
    const EntryCommunity joined = runTask(holder->enterCommunity());
    EXPECT_EQ(joined.id, 40);
    EXPECT_EQ(joined.name, QStringLiteral("读书会"));
    EXPECT_TRUE(holder->state().hasValue()) << "the content stays while the page reads again";
    // The reading again goes on after enterCommunity has returned, so it needs its own wait before
    // the reads are counted.
    runUntil([&] { return !holder->state().isLoading(); });
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(value().detail.entryCommunity->isJoined);
    const QList<RecordedRequest> posts = requestsTo(QStringLiteral("/api/v1/creators/9/entry-community-memberships"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_FALSE(posts[0].header("Idempotency-Key").isEmpty());
}

TEST_F(CreatorDetailViewModelTest, AnswersOfAnEndedSessionNeverBecomeTheState)
{
    // The delay makes sure that the session ends while the first build still waits for its detail.
    f.server.on(kCreatorGet, QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorDetailJson(9)).withDelay(100));
    f.server.on(
        kCreatorGet, QStringLiteral("/api/v1/creators/9/posts"), FakeResponse::envelope(postListPage(Json::array())));
    const auto holder = viewModel();
    container.read(sessionStoreProvider.notifier())->clear();
    // Waits for the build that follows the end of the session, which has no signed-in user and
    // ends in an error.
    runUntil([&] { return !viewModel()->state().isLoading(); });
    ASSERT_TRUE(holder->state().hasError());
    EXPECT_FALSE(holder->state().hasValue());
    // The state holds the error as an exception pointer, and rethrowing is the way to reach its
    // type and message. The check for hasError before it matters, since a null pointer must not be
    // rethrown.
    try {
        std::rethrow_exception(holder->state().error());
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("登录会话已结束"));
    }
    // Lets the answer of the first build arrive before the last check; without this wait the check
    // would pass simply because the answer was still on its way.
    testsupport::runUntilSettled();
    EXPECT_FALSE(holder->state().hasValue()) << "the late answer of the first build is dropped";
}

} // namespace
