/*
 * Exercises the like, share and comment actions of a post list without a user interface. Likes go
 * to a repository that holds each request until the test answers it, while the host callbacks
 * record toasts and opened sheets. Session and share capabilities come from file-level values
 * behind small source providers, and a change to them reaches the actions once the source is
 * invalidated and events are drained. Repeated taps are timed by a counter that the test moves by
 * hand.
 */
#include "api/client/api_exception.h"
#include "api/feed/feed_repository_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/post/post_interaction_providers.h"
#include "support/gated_like_feed_repository.h"
#include "support/run_task.h"
#include "viewmodels/post/post_list_actions.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testsupport;

namespace {

// The provider body captures nothing and reads this variable when it is built. Assigning a new
// value is not enough: the container keeps the old one until the source provider is invalidated.
SessionIdentity g_listActionsIdentity { 1, QStringLiteral("u1") };
const Provider<SessionIdentity> listActionsIdentitySource(
    "listActionsIdentitySource", [](Ref &) { return g_listActionsIdentity; });
ShareCapabilities g_listActionsShare;
const Provider<ShareCapabilities> listActionsShareSource(
    "listActionsShareSource", [](Ref &) { return g_listActionsShare; });

FeedPost listActionsPost(qint64 id, qint64 likes = 10)
{
    FeedPost post;
    post.id = id;
    post.likeCount = likes;
    post.commentCount = 3;
    return post;
}

class PostListActionsTest : public ::testing::Test {
protected:
    std::shared_ptr<GatedLikeFeedRepository> repository = std::make_shared<GatedLikeFeedRepository>();
    std::unique_ptr<ProviderContainer> container;
    QStringList toasts;
    QList<qint64> commentsShown;
    QList<qint64> sharesShown;
    // While empty, showComments returns at once, like a sheet closed immediately. Once set, the
    // sheet counts as open until the completer is completed.
    std::optional<Completer<void>> commentsSheet;
    qint64 now = 1000;
    std::unique_ptr<PostListActions> actions;

    void SetUp() override
    {
        // These values outlive a single test, so each one starts by putting them back.
        g_listActionsIdentity = SessionIdentity { 1, QStringLiteral("u1") };
        g_listActionsShare = ShareCapabilities {};
        g_listActionsShare.copyLink = true;
        // The overrides watch the source providers instead of returning fixed values, so
        // invalidating a source also refreshes whatever depends on the session or the share
        // capabilities.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(listActionsIdentitySource); }),
            shareCapabilitiesProvider.overrideWith([](Ref &ref) { return ref.watch(listActionsShareSource); }),
            feedRepositoryProvider.overrideWithValue(std::static_pointer_cast<FeedRepository>(repository)) });
        PostListActionsHost host;
        host.showComments = [this](qint64 postId) -> QCoro::Task<void> {
            // Recorded before the wait, so a test can see the opening while the sheet is still up.
            commentsShown.append(postId);
            if (commentsSheet) {
                auto closing = commentsSheet->future();
                co_await std::move(closing);
            }
        };
        host.showShare = [this](qint64 postId) -> QCoro::Task<void> {
            sharesShown.append(postId);
            co_return;
        };
        host.toast = [this](const QString &text, bool) { toasts.append(text); };
        actions = std::make_unique<PostListActions>(*container, std::move(host));
        actions->setGuardTime([this] { return now; });
    }

    void TearDown() override
    {
        // The actions were built on the container, so they go first, and the work still queued
        // runs while the container exists.
        actions.reset();
        drainEvents();
    }

    // Assign, invalidate, drain, in this order: the rebuild reads the variable, and dependents
    // hear of the change during the drain. An empty user stands for being signed out.
    void signInAs(qint64 generation, const QString &user)
    {
        g_listActionsIdentity = SessionIdentity { generation, user };
        container->invalidate(listActionsIdentitySource);
        drainEvents();
    }
};

TEST(PostListActionsCountTest, CountsAreWrittenInTensOfThousandsFromTenThousandOn)
{
    // Below 10000 the number is written out. From there to 99999 it has one decimal, so 12345
    // gives 1.2 and 99999, at 9.9999, rounds up to 10.0. From 100000 on it is whole: 123456 gives
    // 12, and 125000, exactly 12.5, rounds up to 13.
    const std::pair<qint64, const char *> rows[] = { { 0, "0" }, { 9999, "9999" }, { 10000, "1.0万" },
        { 12345, "1.2万" }, { 99999, "10.0万" }, { 100000, "10万" }, { 123456, "12万" }, { 125000, "13万" } };
    for (const auto &[count, text] : rows) {
        SCOPED_TRACE(count);
        EXPECT_EQ(PostListActions::countText(count), QString::fromUtf8(text));
    }
}

TEST_F(PostListActionsTest, TwoQuickLikesSendOneRequestAndTheRowShowsTheServersAnswerOnlyAfterIt)
{
    const FeedPost post = listActionsPost(7);
    fireAndForget(actions->toggleLike(post));
    // The first like is still unanswered, so this call is dropped: it neither queues a second
    // request nor turns the like back.
    fireAndForget(actions->toggleLike(post));
    drainEvents();
    ASSERT_EQ(repository->likes.size(), 1);
    EXPECT_TRUE(repository->likes[0].liked);
    EXPECT_TRUE(actions->isLikePending(7));
    EXPECT_FALSE(actions->shown(post).isLiked);
    EXPECT_EQ(actions->shown(post).likeCount, 10);

    // The answer carries 42 where adding one would give 11, which shows that the count is the
    // server's and not computed locally.
    repository->likes[0].answer.complete(listActionsPost(7, 42).copyWith({ .isLiked = true }));
    runUntil([&] { return !actions->isLikePending(7); });
    EXPECT_TRUE(actions->shown(post).isLiked);
    EXPECT_EQ(actions->shown(post).likeCount, 42);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PostListActionsTest, AFailedLikeToastsItsMessageUnlessTheSessionChangedMeanwhile)
{
    struct Row {
        const char *name;
        std::exception_ptr error;
        bool signOut;
        QStringList toasts;
    };
    // An ApiException shows its own message and any other exception the general text. After a
    // change of session the failure stays silent, since it belongs to the previous user.
    const Row rows[] = {
        { "api message", std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("服务器开小差了"))),
            false, { QStringLiteral("服务器开小差了") } },
        { "other failure", std::make_exception_ptr(std::runtime_error("boom")), false,
            { PostListActions::kActionFailedText } },
        { "signed out meanwhile",
            std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("服务器开小差了"))), true, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        repository->likes.clear();
        toasts.clear();
        signInAs(1, QStringLiteral("u1"));
        const FeedPost post = listActionsPost(9);
        bool done = false;
        // The lambda captures nothing because it is a temporary that is gone before the coroutine
        // ends; parameters are copied into the coroutine's frame. Reaching done also shows that
        // toggleLike handles the failure itself instead of throwing.
        auto run = [](PostListActions *actions, FeedPost post, bool *done) -> QCoro::Task<void> {
            auto liking = actions->toggleLike(post);
            co_await std::move(liking);
            *done = true;
        };
        fireAndForget(run(actions.get(), post, &done));
        drainEvents();
        ASSERT_EQ(repository->likes.size(), 1);
        // The session changes after the request left and before its answer arrives.
        if (row.signOut)
            signInAs(2, QString());
        repository->likes[0].answer.fail(row.error);
        runUntil([&] { return done; });
        EXPECT_EQ(toasts, row.toasts);
        EXPECT_FALSE(actions->shown(post).isLiked);
    }
}

TEST_F(PostListActionsTest, ShareWithoutAnyChoiceToastsAndOpensNothingAndTapsWithinTheIntervalAreIgnored)
{
    g_listActionsShare = ShareCapabilities {};
    container->invalidate(listActionsShareSource);
    drainEvents();
    EXPECT_FALSE(actions->canShare());
    runTask(actions->share(3));
    EXPECT_EQ(toasts, QStringList { PostListActions::kShareUnsupportedText });
    EXPECT_TRUE(sharesShown.isEmpty());

    g_listActionsShare.poster = true;
    container->invalidate(listActionsShareSource);
    drainEvents();
    // The clock goes from 1000 to 1500 and the share opens. At 1999, 499 later, post 3 is refused
    // while post 4 passes. At 2000 the full 500 are over and post 3 opens again.
    now += 500;
    runTask(actions->share(3));
    now += 499;
    runTask(actions->share(3));
    // Another post's share has its own guard.
    runTask(actions->share(4));
    EXPECT_EQ(sharesShown, (QList<qint64> { 3, 4 }));
    now += 1;
    runTask(actions->share(3));
    EXPECT_EQ(sharesShown, (QList<qint64> { 3, 4, 3 }));
}

TEST_F(PostListActionsTest, TheCommentsOfAPostOpenOnceWhileTheirSheetIsShown)
{
    commentsSheet.emplace();
    fireAndForget(actions->openComments(5));
    drainEvents();
    // 2000 is well beyond the 500 that shares are guarded for, so the second call is stopped by
    // the open sheet and not by the clock.
    now += 2000;
    fireAndForget(actions->openComments(5));
    drainEvents();
    EXPECT_EQ(commentsShown, QList<qint64> { 5 });
    commentsSheet->complete();
    drainEvents();
    // The completer is already completed, so this opening does not wait and runTask can finish.
    runTask(actions->openComments(5));
    EXPECT_EQ(commentsShown, (QList<qint64> { 5, 5 }));
}

} // namespace
