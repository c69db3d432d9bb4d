/*
 * Checks the PagedStore calls that hand back a task which ends when a page load has settled, by
 * success or by failure. settledFlag() runs such a task in the background, so a test can answer or
 * fail the ScriptedSource requests by index and watch when the wait ends. The last test awaits the
 * calls one after the other against a loader that answers without waiting.
 */
#include "paged_store_fixture.h"

#include "async/fire_and_forget.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pagedtest;

namespace {

// Runs task to its end in the background; the flag says when it ended.
std::shared_ptr<bool> settledFlag(QCoro::Task<void> task)
{
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and gets the task and the flag as parameters: parameters live in
    // the coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    fireAndForget([](QCoro::Task<void> running, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        // An exception here would skip the line that sets the flag, so a set flag also tells that
        // the task ended without throwing.
        co_await std::move(running);
        *flag = true;
    }(std::move(task), done));
    return done;
}

TEST(PagedStoreSettledTest, AReloadCompletesWithTheNewestLoadOfTheFirstPage)
{
    ScriptedSource source;
    auto store = makeStore(source);
    const auto first = settledFlag(store->reloadFirstPageSettled());
    ASSERT_EQ(source.count(), 1);
    EXPECT_TRUE(store->firstPageLoading());
    EXPECT_FALSE(store->firstPageLoaded());

    // A second reload overtakes the first: both waiters end when the newest load has settled.
    const auto second = settledFlag(store->reloadFirstPageSettled());
    ASSERT_EQ(source.count(), 2);
    // Request 0 is the overtaken one, so its answer ends neither wait.
    source.answer(0, postPage({ "old" }, std::nullopt));
    EXPECT_FALSE(*first);
    EXPECT_FALSE(*second);
    source.fail(1);
    testsupport::runUntil([&] { return *first && *second; });
    EXPECT_TRUE(store->firstPageFailed());
    EXPECT_FALSE(store->firstPageLoaded());

    const auto third = settledFlag(store->reloadFirstPageSettled());
    source.answer(2, postPage({ "a", "b" }, QStringLiteral("c2")));
    testsupport::runUntil([&] { return *third; });
    EXPECT_FALSE(store->firstPageFailed());
    EXPECT_TRUE(store->firstPageLoaded());
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    EXPECT_EQ(store->nextCursor(), QStringLiteral("c2"));
}

TEST(PagedStoreSettledTest, FurtherPagesCompleteWhenSettledAndAFailedOneIsTriedAgain)
{
    ScriptedSource source;
    auto store = makeStore(source);
    store->start();
    source.answer(0, postPage({ "a" }, QStringLiteral("c2")));

    const auto opening = settledFlag(store->moreSettled());
    ASSERT_EQ(source.count(), 2);
    // The page on its way was asked for with c2, and until it answers there is no further cursor
    // to offer.
    EXPECT_EQ(store->nextCursor(), std::nullopt);
    source.fail(1);
    testsupport::runUntil([&] { return *opening; });
    EXPECT_TRUE(store->lastPageFailed());
    EXPECT_FALSE(store->firstPageFailed());

    // more() is refused on a failed page: nothing opens and nothing is waited for.
    testsupport::runTask(store->moreSettled());
    EXPECT_EQ(source.count(), 2);

    const auto retrying = settledFlag(store->retryMoreSettled());
    ASSERT_EQ(source.count(), 3);
    EXPECT_EQ(source.request(2).cursor, QStringLiteral("c2"));
    EXPECT_FALSE(*retrying);
    source.answer(2, postPage({ "b" }, std::nullopt));
    testsupport::runUntil([&] { return *retrying; });
    EXPECT_FALSE(store->lastPageFailed());
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    EXPECT_EQ(store->nextCursor(), std::nullopt);
    // The page with b came without a cursor, so the list is at its end: the task ends without a
    // fourth request.
    testsupport::runTask(store->moreSettled());
    EXPECT_EQ(source.count(), 3);
}

TEST(PagedStoreSettledTest, AWaitingCallerOpensPageAfterPageOfALoaderThatAnswersAtOnce)
{
    int calls = 0;
    PagedStore::Options options;
    options.load = pagedLoader<Post>(
        [&calls](const PageRequest &) -> QCoro::Task<CursorPage<Post>> {
            ++calls;
            // Call 1 gives p1 and c2, call 2 gives p2 and c3, so every page leads to another one.
            co_return postPage({ QStringLiteral("p%1").arg(calls) }, QStringLiteral("c%1").arg(calls + 1));
        },
        [](const Post &post) { return post.id; });
    auto store = std::make_shared<PagedStore>(std::move(options));
    testsupport::runTask([](std::shared_ptr<PagedStore> pages) -> QCoro::Task<void> {
        co_await pages->reloadFirstPageSettled();
        co_await pages->moreSettled();
        co_await pages->moreSettled();
    }(store));
    EXPECT_EQ(shownIds(*store), (QStringList { "p1", "p2", "p3" }));
    // Scrolling keeps opening one page per turn of the event loop.
    testsupport::drainEvents();
    store->more();
    store->more();
    // Three loads came from the awaited calls and one from the two more() calls in the same turn:
    // 3 + 1 = 4.
    EXPECT_EQ(calls, 4);
}

} // namespace
