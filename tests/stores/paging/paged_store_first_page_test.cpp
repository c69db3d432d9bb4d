/*
 * Follows the first page of a PagedStore from the cache to the source, and what reloads, refreshes
 * and removals do to it. A test starts the store, settles the cache or a numbered source call, and
 * then reads the rows and flags. Source calls are numbered from 0 in the order the store makes
 * them, so the count shows whether an action loaded, waited or was merged with another. Pages that
 * reach onFirstPage are recorded, which separates source pages from cached ones.
 */
#include "paged_store_fixture.h"

#include "async/cancelled_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace pagedtest;
using namespace std::chrono_literals;

namespace {

// A store over the scripted source with a cache the test settles and a record of the first pages handed on.
struct CachedStoreSetup {
    ScriptedSource source;
    Completer<std::optional<PagedPage>> cache;
    QList<QStringList> handedOn;

    // The options capture this, so the setup must outlive the store and must not move. Without a
    // cache, start asks the source at once; with one, it waits for the cache to settle.
    std::unique_ptr<PagedStore> make(bool withCache = true)
    {
        PagedStore::Options options;
        options.load = source.loader();
        if (withCache)
            options.readCache = [this] { return cache.future(); };
        options.onFirstPage = [this](PagedPage page) -> QCoro::Task<void> {
            QStringList keys;
            for (const PagedItem &item : page.items)
                keys.append(item.key);
            handedOn.append(keys);
            co_return;
        };
        return std::make_unique<PagedStore>(std::move(options));
    }
};

// The cache works with untyped pages, so the posts go through pagedPageOf with the same id key
// that the loader uses. Cached and loaded rows therefore have comparable keys.
PagedPage cachedPostPage(const QStringList &ids)
{
    return pagedPageOf<Post>(postPage(ids, std::nullopt), [](const Post &post) { return post.id; });
}

TEST(PagedStoreFirstPageTest, ACachedPageStandsInUntilTheFirstPageComesAndStaysWhenItFails)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "the first page fails" : "the first page comes");
        CachedStoreSetup setup;
        auto store = setup.make();
        store->start();
        EXPECT_EQ(setup.source.count(), 0) << "the cache is read before the first page is asked for";
        EXPECT_EQ(store->state().body, PagedListStatus::Body::Spinner);
        // The cached page holds "old" twice and one row is expected, so repeated keys are dropped
        // from cached pages as well.
        setup.cache.complete(cachedPostPage({ "old", "old" }));
        testsupport::runUntil([&] { return setup.source.count() == 1; });
        EXPECT_TRUE(store->showingCachedPage());
        EXPECT_FALSE(store->firstPageLoaded());
        EXPECT_EQ(shownIds(*store), QStringList { "old" });
        EXPECT_EQ(store->state().body, PagedListStatus::Body::None);

        if (fails) {
            setup.source.fail(0);
            // A failed first page leaves the cached row in place and sets the failure flag beside
            // it. Nothing is handed on, because no page came from the source.
            EXPECT_EQ(shownIds(*store), QStringList { "old" });
            EXPECT_TRUE(store->firstPageFailed());
            EXPECT_TRUE(setup.handedOn.isEmpty());
        } else {
            setup.source.answer(0, postPage({ "new" }, std::nullopt));
            EXPECT_EQ(shownIds(*store), QStringList { "new" });
            EXPECT_EQ(setup.handedOn, (QList<QStringList> { { "new" } })) << "only pages from the source are handed on";
        }
        // False in both rounds: after a failure the row is still shown, but it no longer counts as
        // standing in for a page on its way.
        EXPECT_FALSE(store->showingCachedPage());
    }
}

TEST(PagedStoreFirstPageTest, ACacheOvertakenByAReloadOrARefreshShowsNothingAndLoadsOnce)
{
    CachedStoreSetup setup;
    auto store = setup.make();
    store->start();
    store->reloadFirstPage();
    // The reload does not wait for the cache that is still open; its request goes out at once.
    ASSERT_EQ(setup.source.count(), 1);
    // The cache settles too late. It must neither show its row nor start the load that normally
    // follows it, so the count stays at 1 and the store stays empty.
    setup.cache.complete(cachedPostPage({ "old" }));
    testsupport::drainEvents();
    EXPECT_EQ(setup.source.count(), 1);
    EXPECT_FALSE(store->showingCachedPage());
    EXPECT_EQ(store->count(), 0);

    // A refresh while the cache is read waits for the load that follows it.
    CachedStoreSetup again;
    auto cached = again.make();
    cached->start();
    // The refresh sends no request of its own. Its task ends with the first load that follows the
    // empty cache, so one answer settles both and the count stays at 1.
    auto refresh = cached->refresh();
    EXPECT_EQ(again.source.count(), 0);
    again.cache.complete(std::nullopt);
    testsupport::runUntil([&] { return again.source.count() == 1; });
    again.source.answer(0, postPage({ "a" }, std::nullopt));
    testsupport::runTask(std::move(refresh), 1s);
    EXPECT_EQ(shownIds(*cached), QStringList { "a" });
    EXPECT_EQ(again.source.count(), 1);
}

TEST(PagedStoreFirstPageTest, ARefreshAskedForWhileTheFirstPageLoadsRunsOnceAfterIt)
{
    CachedStoreSetup setup;
    auto store = setup.make(false);
    store->start();
    store->requestRefresh();
    store->requestRefresh();
    EXPECT_TRUE(store->refreshPending());
    EXPECT_EQ(setup.source.count(), 1);
    setup.source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
    testsupport::runUntil([&] { return setup.source.count() == 2; });
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_FALSE(store->refreshPending());

    // Asked for during that refresh: one more after it, even when it fails.
    store->requestRefresh();
    // Call 1 is the refresh that is running, and its failure must not lose the one asked for
    // meanwhile: call 2 still goes out.
    setup.source.fail(1);
    testsupport::runUntil([&] { return setup.source.count() == 3; });
    setup.source.answer(2, postPage({ "a", "b" }, std::nullopt));
    testsupport::runUntil([&] { return !store->isRefreshing(); });
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    // Calls 0 and 2 were handed on; call 1 failed and added nothing. A refreshed first page is
    // handed on just like the initial one.
    EXPECT_EQ(setup.handedOn.size(), 2);

    // With nothing running it refreshes at once.
    store->requestRefresh();
    EXPECT_FALSE(store->refreshPending());
    EXPECT_EQ(setup.source.count(), 4);
}

TEST(PagedStoreFirstPageTest, ARemovedKeyLeavesTheRowsAndEveryPageKept)
{
    // Shown again from the rows kept (a failed reload of the first page) or from a merge of the pages (the last
    // page reloaded): the removed row stays away either way.
    for (const bool firstPageFails : { true, false }) {
        SCOPED_TRACE(firstPageFails ? "rows kept" : "pages merged");
        ScriptedSource source;
        auto store = makeStore(source);
        store->start();
        source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2")));
        store->more();
        source.answer(1, postPage({ "c", "b2" }, std::nullopt));
        // Key b2 stays although it begins with b, so keys are matched whole. Removing a key that
        // is not there changes nothing.
        store->removeKey(QStringLiteral("b"));
        store->removeKey(QStringLiteral("missing"));
        EXPECT_EQ(shownIds(*store), (QStringList { "a", "c", "b2" }));
        if (firstPageFails) {
            store->reloadFirstPage();
            source.fail(2);
            EXPECT_TRUE(store->firstPageFailed());
        } else {
            // Asks for the last page again as call 2. The rows are then rebuilt from the first
            // page and the new answer, so b would come back if the first page still held it.
            store->retryMore();
            source.answer(2, postPage({ "c", "b2" }, std::nullopt));
        }
        EXPECT_EQ(shownIds(*store), (QStringList { "a", "c", "b2" }));
    }
}

TEST(PagedStoreFirstPageTest, APageARefreshCalledOffFailsAsACancellation)
{
    ScriptedSource source;
    auto store = makeStore(source);
    store->start();
    source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
    store->more();
    // The refresh is call 2 and calls off call 1, the next page that is still open. The test never
    // answers call 1; its failure comes from the cancellation.
    auto refresh = store->refresh();
    source.fail(2);
    testsupport::runTask(std::move(refresh), 1s);
    // An assertion that stops the test, because rethrowing a null exception_ptr below would be
    // undefined. The stored error must be the cancellation of call 1, not the "boom" of call 2.
    ASSERT_TRUE(store->lastPageFailed());
    EXPECT_THROW(std::rethrow_exception(store->lastPageError()), CancelledError);
}

} // namespace
