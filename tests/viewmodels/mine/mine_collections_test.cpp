/*
 * Checks the lists behind the mine pages: created and joined communities, the post tabs and the
 * followed creators. Requests are mostly answered by hand through completers, which lets a test
 * look at the state between a request and its answer and choose the order in which answers arrive.
 * The same questions return for each list: what is shown while loading, which late answers are
 * dropped, and what a failure leaves behind. Tasks are started without being awaited, and the
 * tests then wait on the state or on flags that show they are over.
 */
#include "viewmodels/mine/mine_collections.h"

#include "api/creator/creator_follow_mutation_result.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "stores/paging/paged_collection.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using testsupport::runUntil;

CommunitySummary collectionsCommunity(qint64 id)
{
    CommunitySummary community;
    community.id = id;
    community.name = QStringLiteral("社区%1").arg(id);
    return community;
}

CursorPage<CommunitySummary> collectionsCommunityPage(QList<qint64> ids, std::optional<QString> next = std::nullopt)
{
    CursorPage<CommunitySummary> page;
    for (qint64 id : ids)
        page.items.append(collectionsCommunity(id));
    // Has to be read before the next line moves the cursor away. A page has more exactly when it
    // carries a cursor.
    page.hasMore = next.has_value();
    page.nextCursor = std::move(next);
    return page;
}

QList<qint64> collectionsIds(const QList<CommunitySummary> &communities)
{
    QList<qint64> ids;
    for (const CommunitySummary &community : communities)
        ids.append(community.id);
    return ids;
}

// Each communities request waits for the test's answer, in request order.
struct CollectionsCommunityRequests {
    struct Request {
        QString scope;
        std::optional<QString> cursor;
        Completer<CursorPage<CommunitySummary>> answer;
    };
    // Unanswered requests in the order they were made. Tests also use its size to count what is
    // outstanding.
    std::deque<Request> pending;

    // The returned function keeps a pointer to this object, so the object must outlive the model
    // that uses it. That is why tests declare it first.
    MineCommunitiesViewModel::Fetch fetch()
    {
        return [this](QString scope, std::optional<QString> cursor) {
            pending.push_back(Request { scope, cursor, {} });
            return pending.back().answer.future();
        };
    }

    // Answers the oldest request of that scope.
    void answer(const QString &scope, CursorPage<CommunitySummary> page)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->scope == scope) {
                // The completer is copied out because erasing the entry destroys it. Completing
                // comes last, since it may resume the model, and a new request would then change
                // the queue under the iterator.
                Completer<CursorPage<CommunitySummary>> completer = it->answer;
                pending.erase(it);
                completer.complete(std::move(page));
                return;
            }
        }
        ADD_FAILURE() << "no request for " << scope.toStdString();
    }
};

// Swallows a failure that the test does not look for, or that it reads from the model's state or
// notice instead.
void collectionsIgnore(std::exception_ptr) {}

TEST(MineCommunitiesViewModelTest, ACommunityBothCreatedAndJoinedShowsOnceAndMorePagesAppendNewOnes)
{
    CollectionsCommunityRequests requests;
    MineCommunitiesViewModel model(requests.fetch());
    fireAndForget(model.reload(), collectionsIgnore);
    ASSERT_EQ(requests.pending.size(), 2u) << "both scopes are read at once";
    // Community 1 is repeated within one page and community 2 is in both lists. Created becomes 1,
    // 2, and the shown joined list is left with 3.
    requests.answer(QStringLiteral("created"), collectionsCommunityPage({ 1, 1, 2 }));
    requests.answer(QStringLiteral("joined"), collectionsCommunityPage({ 2, 3 }, QStringLiteral("j2")));
    runUntil([&] { return !model.state().loading; });
    EXPECT_EQ(collectionsIds(model.state().created), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(collectionsIds(model.state().shownJoined()), (QList<qint64> { 3 }));
    EXPECT_TRUE(model.state().hasMore());

    // Only the list with more is asked; repeats of listed communities are dropped.
    fireAndForget(model.loadMore(), collectionsIgnore);
    ASSERT_EQ(requests.pending.size(), 1u);
    EXPECT_EQ(requests.pending.front().scope, QStringLiteral("joined"));
    EXPECT_EQ(requests.pending.front().cursor, QStringLiteral("j2"));
    requests.answer(QStringLiteral("joined"), collectionsCommunityPage({ 3, 4 }));
    runUntil([&] { return !model.state().loadingMore; });
    // The joined list itself still holds community 2, since leaving out created ones is done by
    // shownJoined() alone. Pages [2, 3] and [3, 4] join to 2, 3, 4.
    EXPECT_EQ(collectionsIds(model.state().joined), (QList<qint64> { 2, 3, 4 }));
    EXPECT_FALSE(model.state().hasMore());

    // Only joined communities: nothing created to head.
    MineCommunitiesState joinedOnly;
    joinedOnly.joined = { collectionsCommunity(5) };
    EXPECT_EQ(collectionsIds(joinedOnly.shownJoined()), (QList<qint64> { 5 }));
}

TEST(MineCommunitiesViewModelTest, AnswersOfAnOlderLoadAreDroppedAndAFailedLoadMoreTellsTheUser)
{
    CollectionsCommunityRequests requests;
    MineCommunitiesViewModel model(requests.fetch());
    fireAndForget(model.reload(), collectionsIgnore);
    requests.answer(QStringLiteral("created"), collectionsCommunityPage({}));
    requests.answer(QStringLiteral("joined"), collectionsCommunityPage({ 1 }, QStringLiteral("j2")));
    runUntil([&] { return !model.state().loading; });

    // A load-more still out when a reload starts, then the first reload's late answer: both dropped.
    fireAndForget(model.loadMore(), collectionsIgnore);
    fireAndForget(model.reload(), collectionsIgnore);
    // The oldest joined request belongs to the load-more, so its 9 arrives while the reload is
    // running and must not appear in the list.
    requests.answer(QStringLiteral("joined"), collectionsCommunityPage({ 9 }));
    requests.answer(QStringLiteral("created"), collectionsCommunityPage({}));
    requests.answer(QStringLiteral("joined"), collectionsCommunityPage({ 7 }, QStringLiteral("j3")));
    runUntil([&] { return !model.state().loading; });
    EXPECT_EQ(collectionsIds(model.state().joined), (QList<qint64> { 7 }));

    QStringList notices;
    QObject::connect(&model, &MineCommunitiesViewModel::loadMoreFailedNotice, [&](const QString &m) { notices.append(m); });
    fireAndForget(model.loadMore(), collectionsIgnore);
    // The completer is copied before its entry is popped, so it can still be failed afterwards.
    Completer<CursorPage<CommunitySummary>> failing = requests.pending.front().answer;
    requests.pending.pop_front();
    failing.fail(std::runtime_error("offline"));
    runUntil([&] { return !model.state().loadingMore; });
    EXPECT_EQ(notices, QStringList { QStringLiteral("加载更多失败，请稍后重试") });
    EXPECT_EQ(collectionsIds(model.state().joined), (QList<qint64> { 7 }));
    // The failed load-more leaves the list and its cursor as they were, so the same page can be
    // asked for again.
    EXPECT_TRUE(model.state().hasMore()) << "the next scroll near the end tries again";
}

// Posts pages answered by the test, with the post type of each request.
struct CollectionsPostRequests {
    std::deque<Completer<CursorPage<FeedPost>>> pending;
    // Entries stay after their requests are answered, so the size counts all the requests made so
    // far.
    QList<std::optional<QString>> types;

    MinePostsCollections::Fetch fetch()
    {
        // The cursor is ignored, because these tests ask only for first pages.
        return [this](std::optional<QString>, std::optional<QString> type) {
            types.append(type);
            pending.emplace_back();
            return pending.back().future();
        };
    }

    void answer(QList<qint64> ids)
    {
        CursorPage<FeedPost> page;
        for (qint64 id : ids) {
            FeedPost post;
            post.id = id;
            page.items.append(post);
        }
        // Copied and taken off the queue before completing, so a request made in response joins a
        // queue that no longer holds this one.
        Completer<CursorPage<FeedPost>> next = pending.front();
        pending.pop_front();
        next.complete(std::move(page));
    }
};

TEST(MinePostsCollectionsTest, TheRefreshActionKeepsTheRowsOfTheCurrentTabAndIsIgnoredWhileOneRuns)
{
    CollectionsPostRequests requests;
    MinePostsCollections posts(requests.fetch());
    // No tab shown yet: nothing to refresh.
    fireAndForget(posts.refresh(), collectionsIgnore);
    EXPECT_TRUE(requests.types.isEmpty());

    // Showing a tab for the first time starts its load, here with the post type "creator".
    posts.setCurrentTab(2);
    const std::shared_ptr<PagedCollection> tab = posts.collection(2);
    ASSERT_EQ(requests.types, (QList<std::optional<QString>> { QStringLiteral("creator") }));
    requests.answer({ 1, 2 });
    runUntil([&] { return !tab->state().loading; });

    fireAndForget(posts.refresh(), collectionsIgnore);
    // The flag is set as soon as refresh() is called, before any answer, and this is what makes
    // the second call below do nothing.
    EXPECT_TRUE(tab->state().refreshing);
    EXPECT_EQ(tab->state().items.size(), 2) << "the rows stay on screen";
    fireAndForget(posts.refresh(), collectionsIgnore);
    // The two are the first load and the first refresh.
    EXPECT_EQ(requests.types.size(), 2) << "a second refresh while one runs does nothing";
    requests.answer({ 3 });
    runUntil([&] { return !tab->state().refreshing; });
    // The refreshed page replaces rows 1 and 2 instead of being added to them. A row's key is its
    // post id as text.
    EXPECT_EQ(tab->state().items.front().key, QStringLiteral("3"));
    EXPECT_EQ(posts.collection(2), tab) << "a visited tab keeps its list";
    // The first tab is unfiltered, so its requests carry no post type.
    EXPECT_EQ(MinePostsCollections::tabPostType(0), std::nullopt);
}

TEST(MineFollowedCreatorsTest, AnUnfollowDropsTheRowAndPublishesAFailureKeepsIt)
{
    std::deque<Completer<CursorPage<CreatorSummary>>> pages;
    std::optional<Completer<CreatorFollowMutationResult>> unfollowing;
    QList<std::pair<qint64, std::optional<qint64>>> published;
    MineFollowedCreators::Dependencies d;
    d.fetch = [&](std::optional<QString>) {
        pages.emplace_back();
        return pages.back().future();
    };
    d.unfollow = [&](CreatorSummary) {
        // Each call puts a fresh completer in place of the last one, so the second unfollow below
        // can be failed after the first succeeded.
        unfollowing.emplace();
        return unfollowing->future();
    };
    // The identity does not change in this test, so each answer belongs to the current account.
    d.sessionIdentity = [] { return SessionIdentity {}; };
    d.publish = [&](qint64 id, const SessionIdentity &, std::optional<qint64> followers, bool) {
        published.append({ id, followers });
    };
    MineFollowedCreators creators(d);
    // Sets the revision that the change to 1 at the end is measured against.
    creators.setFollowRevision(0);
    const std::shared_ptr<PagedCollection> list = creators.collection();
    CursorPage<CreatorSummary> page;
    for (qint64 id : { 7, 8 }) {
        CreatorSummary creator;
        creator.id = id;
        page.items.append(creator);
    }
    pages.front().complete(page);
    runUntil([&] { return !list->state().loading; });

    // The server's count is not final yet: none is published.
    bool done = false;
    // A named coroutine lambda: the frame refers to its captures, which must outlive it.
    const auto unfollowFirst = [&]() -> QCoro::Task<void> {
        co_await creators.unfollow(page.items[0]);
        done = true;
    };
    fireAndForget(unfollowFirst(), collectionsIgnore);
    unfollowing->complete(CreatorFollowMutationResult { false, 41, true, true });
    runUntil([&] { return done; });
    ASSERT_EQ(list->state().items.size(), 1);
    EXPECT_EQ(list->state().items.front().key, QStringLiteral("8"));
    ASSERT_EQ(published.size(), 1);
    // Creator 7 is published without a follower count although the answer carries 41, so a
    // provisional number does not reach the other screens.
    EXPECT_EQ(published.front(), (std::pair<qint64, std::optional<qint64>> { 7, std::nullopt }));

    bool failed = false;
    // The failure is passed on to the caller, which can then report it. The row and the list of
    // published changes stay as they were.
    fireAndForget(creators.unfollow(page.items[1]), [&](std::exception_ptr) { failed = true; });
    unfollowing->fail(std::runtime_error("offline"));
    runUntil([&] { return failed; });
    EXPECT_EQ(list->state().items.size(), 1) << "the row stays";
    EXPECT_EQ(published.size(), 1);

    // The published change comes back as a new revision: a fresh list from the first page.
    int replaced = 0;
    QObject::connect(&creators, &MineFollowedCreators::collectionReplaced, [&] { ++replaced; });
    creators.setFollowRevision(1);
    EXPECT_EQ(replaced, 1);
    // The list is replaced by a new object, so whoever holds the old pointer has to fetch the
    // collection again when the signal comes.
    EXPECT_NE(creators.collection(), list);
    // The new list has already asked for its first page, which this test leaves unanswered.
    EXPECT_TRUE(creators.collection()->state().loading);
}

TEST(MineFollowedCreatorsTest, OneUnfollowPerCreatorAndAnAnswerAfterTheAccountChangedChangesNothing)
{
    std::optional<Completer<CreatorFollowMutationResult>> unfollowing;
    int asked = 0;
    int published = 0;
    SessionIdentity identity { 1, QStringLiteral("u1") };
    MineFollowedCreators::Dependencies d;
    // This coroutine has no captures, so its frame does not depend on the function object it was
    // started from.
    d.fetch = [](std::optional<QString>) -> QCoro::Task<CursorPage<CreatorSummary>> {
        CursorPage<CreatorSummary> page;
        CreatorSummary creator;
        creator.id = 7;
        page.items.append(creator);
        co_return page;
    };
    d.unfollow = [&](CreatorSummary) {
        ++asked;
        unfollowing.emplace();
        return unfollowing->future();
    };
    // Captured by reference, so assigning the variable later is what changes the account in the
    // middle of a request.
    d.sessionIdentity = [&identity] { return identity; };
    d.publish = [&](qint64, const SessionIdentity &, std::optional<qint64>, bool) { ++published; };
    MineFollowedCreators creators(d);
    const std::shared_ptr<PagedCollection> list = creators.collection();
    runUntil([&] { return !list->state().loading; });
    ASSERT_EQ(list->state().items.size(), 1);
    const CreatorSummary creator = list->state().items.front().value.value<CreatorSummary>();

    bool done = false;
    bool failed = false;
    const auto unfollowOnce = [&]() -> QCoro::Task<void> {
        co_await creators.unfollow(creator);
        done = true;
    };
    fireAndForget(unfollowOnce(), [&](std::exception_ptr) { failed = true; });
    // The creator's id is marked as soon as the call starts, before any answer, which is what a
    // second tap is checked against.
    EXPECT_EQ(creators.state().unfollowing, QSet<qint64> { 7 });
    bool secondDone = false;
    const auto again = [&]() -> QCoro::Task<void> {
        co_await creators.unfollow(creator);
        secondDone = true;
    };
    fireAndForget(again(), collectionsIgnore);
    // No events are run before this check, so the repeated call must return at once without
    // waiting for the first one's answer.
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(asked, 1) << "a second tap on the same row while it runs sends nothing";

    // The account changes before the answer arrives, so the answer belongs to a session that is no
    // longer current.
    identity = SessionIdentity { 2, QStringLiteral("u2") };
    unfollowing->complete(CreatorFollowMutationResult { false, 41, false, false });
    runUntil([&] { return done || failed; });
    EXPECT_TRUE(done) << "an abandoned unfollow is no failure to show";
    EXPECT_EQ(published, 0);
    // The row stays and nothing is published, because the change concerns the earlier account.
    EXPECT_EQ(list->state().items.size(), 1);
    // The mark is cleared for an abandoned unfollow as well; otherwise the row would go on
    // refusing taps.
    EXPECT_TRUE(creators.state().unfollowing.isEmpty());
}

} // namespace
