/*
 * Drives the coordinator that keeps a local overlay of changed posts on top of the copies that
 * lists hold. Likes and reads are started first and answered later by the test, so that other
 * changes, a second tap or a new identity can come in between. Each test then checks what
 * resolve() shows for a list's copy and how far the revision has moved. The last test repeats the
 * change of identity through the providers, where a new coordinator takes over.
 */
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"
#include "support/gated_like_feed_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::drainEvents;
using testsupport::runTask;

namespace {

// Different counts for the same id stand for older and newer copies of one post, which is how the
// tests tell which copy won.
FeedPost interactionPost(qint64 id, qint64 likes = 10, qint64 comments = 3)
{
    FeedPost post;
    post.id = id;
    post.title = QStringLiteral("帖子") + QString::number(id);
    post.likeCount = likes;
    post.commentCount = comments;
    return post;
}

// The outcome of a task started now and finished later.
template<class T> struct Running {
    // The fields are shared pointers because this struct is passed by value: the copy in the
    // coroutine writes the result and the copy in the test sees it.
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};

// Awaits the task and records its value or its exception, so a failure reaches the test as data.
// "done" is set last, so once it is true the outcome is complete.
template<class T> QCoro::Task<void> interactionDrive(QCoro::Task<T> task, Running<T> running)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            running.value->emplace(co_await std::move(task));
        }
    } catch (...) {
        *running.error = std::current_exception();
    }
    *running.done = true;
}

// An empty result for tasks that return nothing, because std::optional<void> is not allowed.
struct Unit { };

Running<Unit> startLike(PostInteractionCoordinator &coordinator, const FeedPost &post)
{
    Running<Unit> running;
    QCoro::Task<void> like = coordinator.toggleLike(post);
    // The task comes in as a parameter, which the coroutine keeps in its own frame. A capture
    // would live in the temporary lambda, which is gone before the like is answered.
    auto wrapped = [](QCoro::Task<void> task) -> QCoro::Task<Unit> {
        co_await std::move(task);
        co_return Unit {};
    }(std::move(like));
    (void)interactionDrive<Unit>(std::move(wrapped), running);
    return running;
}

class PostInteractionCoordinatorTest : public ::testing::Test {
protected:
    // Records every like request and holds its answer until the test completes or fails it.
    std::shared_ptr<GatedLikeFeedRepository> repository = std::make_shared<GatedLikeFeedRepository>();
    SessionIdentity identity { 1, QStringLiteral("7") };
    // Takes the identity it starts with and a function that reads the current one. Assigning to
    // the fixture's member therefore acts as a change of account while requests are still open.
    PostInteractionCoordinator coordinator { repository, identity, [this] { return identity; } };

    const PostInteractionState &state() const { return coordinator.state(); }
};

TEST_F(PostInteractionCoordinatorTest, ALikeShowsOnlyTheServersAnswer)
{
    const FeedPost post = interactionPost(5, 10);
    const Running<Unit> like = startLike(coordinator, post);
    ASSERT_EQ(repository->likes.size(), 1);
    EXPECT_TRUE(repository->likes[0].liked);
    EXPECT_TRUE(state().isLikePending(5));
    EXPECT_EQ(state().resolve(post), post) << "nothing is shown before the answer";

    // The first like is still unanswered, so this tap must finish without sending another request.
    const Running<Unit> second = startLike(coordinator, post);
    EXPECT_TRUE(*second.done) << "a second tap returns at once";
    EXPECT_EQ(repository->likes.size(), 1);

    repository->likes[0].answer.complete(post.copyWith({ .likeCount = 11, .isLiked = true }));
    testsupport::runUntil([&] { return *like.done; });
    EXPECT_FALSE(*like.error);
    EXPECT_FALSE(state().isLikePending(5));
    const FeedPost shown = state().resolve(post);
    EXPECT_TRUE(shown.isLiked);
    EXPECT_EQ(shown.likeCount, 11);
    // One answered like counts as one change; setting and clearing the pending mark adds nothing.
    EXPECT_EQ(state().revision, 1);
    EXPECT_EQ(state().postRevisions.value(5), 1);

    // The next tap unlikes the post as the user sees it now.
    (void)startLike(coordinator, post);
    // The caller passes its old copy again, not liked and with 10 likes. The request still asks to
    // unlike and carries 11, so the overlay is applied before the direction is chosen.
    ASSERT_EQ(repository->likes.size(), 2);
    EXPECT_FALSE(repository->likes[1].liked);
    EXPECT_EQ(repository->likes[1].post.likeCount, 11);
}

TEST_F(PostInteractionCoordinatorTest, AFailedLikeClearsThePendingMarkAndPassesTheError)
{
    const FeedPost post = interactionPost(5, 10);
    // Puts a change in the overlay first, to show that the failed like neither undoes it nor
    // raises the revision above 1.
    coordinator.bookmarked(post, true);
    const Running<Unit> like = startLike(coordinator, post);
    repository->likes[0].answer.fail(std::runtime_error("offline"));
    testsupport::runUntil([&] { return *like.done; });
    ASSERT_TRUE(*like.error);
    EXPECT_THROW(std::rethrow_exception(*like.error), std::runtime_error);
    EXPECT_FALSE(state().isLikePending(5));
    EXPECT_EQ(state().revision, 1);
    EXPECT_EQ(state().resolve(post), post.copyWith({ .isBookmarked = true }));
}

TEST_F(PostInteractionCoordinatorTest, ResolveBookmarksAndComments)
{
    FeedPost listCopy = interactionPost(5, 10, 3);
    listCopy.isFollowing = true;
    // Both calls pass the same copy with 3 comments. The second must count on from the overlay, 3
    // to 4 to 5, and not from the copy, which would give 4 again.
    coordinator.commentCreated(listCopy);
    coordinator.commentCreated(listCopy);
    coordinator.bookmarked(listCopy, true);
    // Changed after the overlay was filled. The title comes from the copy passed to resolve(),
    // while the comment count and bookmark come from the overlay.
    listCopy.title = QStringLiteral("新标题");
    const FeedPost shown = state().resolve(listCopy);
    EXPECT_EQ(shown.commentCount, 5);
    EXPECT_TRUE(shown.isBookmarked);
    EXPECT_TRUE(shown.isFollowing);
    EXPECT_EQ(shown.title, QStringLiteral("新标题"));
    EXPECT_EQ(state().revision, 3);
    const FeedPost untouched = interactionPost(6);
    EXPECT_EQ(state().resolve(untouched), untouched);
}

TEST_F(PostInteractionCoordinatorTest, AReadNeverOverwritesANewerChangeOrALikeInFlight)
{
    // Puts posts 5, 6 and 8 in the overlay before the read begins. Post 7 is left out on purpose.
    coordinator.refreshed(interactionPost(5));
    coordinator.refreshed(interactionPost(6));
    coordinator.refreshed(interactionPost(8));
    const Running<Unit> like = startLike(coordinator, interactionPost(8));
    coordinator.refreshed(interactionPost(8, 99));
    EXPECT_EQ(state().posts.value(8).likeCount, 10) << "refreshed waits for the like";

    // The read stays open until this is completed, which leaves room for a change after it has
    // started.
    Completer<QList<FeedPost>> page;
    Running<QList<FeedPost>> read;
    QCoro::Task<QList<FeedPost>> loading = coordinator.load<QList<FeedPost>>(
        [page] { return page.future(); }, [](const QList<FeedPost> &posts) { return posts; });
    (void)interactionDrive<QList<FeedPost>>(std::move(loading), read);

    // Made while the read is open, so the copy of post 5 in the page is older than this change,
    // although its counts are higher.
    coordinator.bookmarked(interactionPost(5), true);
    const QList<FeedPost> fresh = { interactionPost(5, 50, 50), interactionPost(6, 60, 60), interactionPost(7, 70),
        interactionPost(8, 80) };
    page.complete(fresh);
    testsupport::runUntil([&] { return *read.done; });
    ASSERT_TRUE(read.value->has_value());
    EXPECT_EQ(**read.value, fresh) << "the result comes back unchanged";

    EXPECT_EQ(state().posts.value(5).likeCount, 10) << "the bookmark made during the read wins";
    EXPECT_TRUE(state().posts.value(5).isBookmarked);
    EXPECT_EQ(state().posts.value(6).commentCount, 60) << "a post changed before the read takes the fresh copy";
    EXPECT_FALSE(state().posts.contains(7)) << "a post never changed stays out";
    EXPECT_EQ(state().posts.value(8).likeCount, 10) << "a like in flight keeps its post";
    EXPECT_FALSE(*like.done);
}

TEST_F(PostInteractionCoordinatorTest, AFailedReadLeavesTheOverlay)
{
    coordinator.refreshed(interactionPost(5));
    const qint64 revision = state().revision;
    QCoro::Task<QList<FeedPost>> loading = coordinator.load<QList<FeedPost>>(
        []() -> QCoro::Task<QList<FeedPost>> {
            // The co_return below is never reached, but it makes the lambda a coroutine. The
            // exception is then raised when the task is awaited, not by the call itself.
            throw std::runtime_error("down");
            co_return {};
        },
        [](const QList<FeedPost> &posts) { return posts; });
    EXPECT_THROW(runTask(std::move(loading)), std::runtime_error);
    EXPECT_EQ(state().revision, revision);
}

TEST_F(PostInteractionCoordinatorTest, AnswersOfAnotherIdentityAreDropped)
{
    // Post 5 is already in the overlay, so an accepted read would replace its copy and the check
    // of the revision would notice.
    coordinator.refreshed(interactionPost(5));
    const Running<Unit> like = startLike(coordinator, interactionPost(5));
    Completer<QList<FeedPost>> page;
    Running<QList<FeedPost>> read;
    QCoro::Task<QList<FeedPost>> loading = coordinator.load<QList<FeedPost>>(
        [page] { return page.future(); }, [](const QList<FeedPost> &posts) { return posts; });
    (void)interactionDrive<QList<FeedPost>>(std::move(loading), read);

    // Switched while the like and the read are both open. Both still finish for their callers, but
    // neither answer may change the overlay.
    identity = SessionIdentity { 2, QStringLiteral("8") };
    const qint64 revision = state().revision;
    repository->likes[0].answer.complete(interactionPost(5, 11).copyWith({ .isLiked = true }));
    page.complete({ interactionPost(5, 40) });
    testsupport::runUntil([&] { return *like.done && *read.done; });
    EXPECT_EQ(state().revision, revision);
    EXPECT_FALSE(state().posts.value(5).isLiked);
}

TEST(PostInteractionProviderTest, ANewIdentityStartsEmptyAndDropsTheOldLike)
{
    const auto repository = std::make_shared<GatedLikeFeedRepository>();
    ProviderContainer container({ feedRepositoryProvider.overrideWithValue(repository) });
    const auto keep = container.listen(postInteractionCoordinatorProvider, [](const PostInteractionState &) {});
    const auto store = container.read(sessionStoreProvider.notifier());
    store->setSession(QStringLiteral("a1"), std::nullopt, QStringLiteral("r1"),
        { .persist = false, .userId = QStringLiteral("7") });

    const auto first = container.read(postInteractionCoordinatorProvider.notifier());
    first->commentCreated(interactionPost(5));
    const Running<Unit> like = startLike(*first, interactionPost(6));
    // Only the comment counts as a change; the like on post 6 is still waiting.
    EXPECT_EQ(container.read(postInteractionCoordinatorProvider).revision, 1);

    // Signing in as another user must give a new coordinator with an empty overlay, not clear the
    // old one in place.
    store->setSession(QStringLiteral("a2"), std::nullopt, QStringLiteral("r2"),
        { .persist = false, .userId = QStringLiteral("8") });
    const auto second = container.read(postInteractionCoordinatorProvider.notifier());
    EXPECT_NE(first, second);
    EXPECT_TRUE(container.read(postInteractionCoordinatorProvider).posts.isEmpty());

    // Answers the request of the first user's coordinator after the switch. The second user's
    // state must stay at revision 0 with no pending likes.
    repository->likes[0].answer.complete(interactionPost(6, 11).copyWith({ .isLiked = true }));
    testsupport::runUntil([&] { return *like.done; });
    const PostInteractionState now = container.read(postInteractionCoordinatorProvider);
    EXPECT_EQ(now.revision, 0);
    EXPECT_TRUE(now.pendingLikes.isEmpty());
    drainEvents();
}

} // namespace
