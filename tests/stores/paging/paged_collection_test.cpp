/*
 * Drives PagedCollection with a page source that stays unanswered until the test settles it, so
 * the states between request and reply can be checked. The collection calls loadPage, which
 * records the cursor and hands back a future; the test then answers or fails the oldest open
 * request and runs the event loop until the state flips. The tests cover merging of pages, the
 * cache, refreshes, overtaken loads, failures and removal. The request source must exist before
 * the collection and outlive it, because the options point back into it.
 */
#include "stores/paging/paged_collection.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using testsupport::runUntil;

PagedItem collectionItem(const QString &key)
{
    return PagedItem { key, QVariant(key) };
}

// Without a second argument the page has no cursor at all. A test can also pass an empty string,
// which is a different value that the collection must treat as the end of the list too.
PagedPage collectionPage(const QStringList &keys, std::optional<QString> next = std::nullopt)
{
    PagedPage page;
    for (const QString &key : keys)
        page.items.append(collectionItem(key));
    page.nextCursor = std::move(next);
    return page;
}

QStringList collectionKeys(const PagedCollection &collection)
{
    QStringList keys;
    for (const PagedItem &item : collection.state().items)
        keys.append(item.key);
    return keys;
}

// Answers each page request with the completer the test settles, in request order.
struct CollectionPages {
    // Requests that are still open, oldest first. A test that starts two loads before answering
    // either must settle them in the order they were asked for.
    std::deque<Completer<PagedPage>> pending;
    // Grows with each request and does not shrink when one is answered, so its size is the total
    // number of requests so far. The counts given to waitForRequests are therefore totals, not
    // increments.
    QList<std::optional<QString>> cursors;

    PagedCollection::Options options()
    {
        PagedCollection::Options options;
        // The loader captures this, so the struct must stay at the same address while a collection
        // made from these options is alive.
        options.loadPage = [this](std::optional<QString> cursor) {
            cursors.append(cursor);
            pending.emplace_back();
            return pending.back().future();
        };
        return options;
    }

    void answer(PagedPage page)
    {
        // Taking the front of an empty deque is undefined, so wait for the request before
        // answering it. The completer is copied out and popped first: settling it can lead the
        // collection to ask for another page, which pushes onto the same deque.
        Completer<PagedPage> next = pending.front();
        pending.pop_front();
        next.complete(std::move(page));
    }

    void fail()
    {
        Completer<PagedPage> next = pending.front();
        pending.pop_front();
        next.fail(std::runtime_error("offline"));
    }

    void waitForRequests(int count)
    {
        runUntil([&] { return cursors.size() >= count; });
    }
};

TEST(PagedCollectionTest, PagesKeepTheFirstCopyOfAKeyAndAnEmptyCursorEndsTheList)
{
    CollectionPages pages;
    PagedCollection collection(pages.options());
    collection.start();
    pages.waitForRequests(1);
    pages.answer(collectionPage({ "a", "b", "a" }, QStringLiteral("2")));
    runUntil([&] { return !collection.state().loading; });
    EXPECT_EQ(collectionKeys(collection), (QStringList { "a", "b" }));
    EXPECT_TRUE(collection.state().hasMore);

    fireAndForget(collection.loadMore());
    pages.waitForRequests(2);
    EXPECT_EQ(pages.cursors.at(1), QStringLiteral("2"));
    // The second page repeats b from the first page and c within itself. With a and b already
    // shown, just c and d are added, giving a, b, c, d. The cursor is present but empty, and
    // hasMore still has to turn false.
    pages.answer(collectionPage({ "b", "c", "c", "d" }, QStringLiteral("")));
    runUntil([&] { return !collection.state().loadingMore; });
    EXPECT_EQ(collectionKeys(collection), (QStringList { "a", "b", "c", "d" }));
    EXPECT_FALSE(collection.state().hasMore);
    // Nothing more to open.
    fireAndForget(collection.loadMore());
    // Compared straight after the call, with no event loop run in between, so this checks that
    // loadMore itself sends no request.
    EXPECT_EQ(pages.cursors.size(), 2);
}

TEST(PagedCollectionTest, ACachedPageShowsUnderTheProgressLineUntilTheNetworkPageReplacesIt)
{
    CollectionPages pages;
    PagedCollection::Options options = pages.options();
    // Completed by hand, which keeps the collection in its cache-reading state for as long as the
    // test needs. The lambdas below capture locals by reference, so those locals are declared
    // before the collection and outlive it.
    Completer<std::optional<PagedPage>> cache;
    options.readCache = [&] { return cache.future(); };
    QList<QStringList> written;
    options.onFirstPage = [&](PagedPage page) -> QCoro::Task<void> {
        QStringList keys;
        for (const PagedItem &item : page.items)
            keys.append(item.key);
        written.append(keys);
        co_return;
    };
    PagedCollection collection(std::move(options));
    collection.start();
    EXPECT_TRUE(collection.state().loading);
    cache.complete(collectionPage({ "old" }));
    // Once the page request is out, the cached row is already shown: loading has ended, but
    // progress still shows because the row is waiting to be replaced.
    pages.waitForRequests(1);
    EXPECT_FALSE(collection.state().loading);
    EXPECT_TRUE(collection.state().showsProgress());
    EXPECT_EQ(collectionKeys(collection), (QStringList { "old" }));
    pages.answer(collectionPage({ "new" }));
    runUntil([&] { return !collection.state().refreshing; });
    EXPECT_EQ(collectionKeys(collection), (QStringList { "new" }));
    // The cached page "old" is missing here: onFirstPage ran once, for the page from the network.
    EXPECT_EQ(written, (QList<QStringList> { { "new" } }));
}

TEST(PagedCollectionTest, ARefreshAskedForDuringALoadRunsOnceAfterIt)
{
    CollectionPages pages;
    PagedCollection collection(pages.options());
    // Sets generation 0 before the start, so that 1 and 2 below arrive as changes during the first
    // load.
    collection.setRefreshGeneration(0, false);
    collection.start();
    pages.waitForRequests(1);
    // Two requests while the first load runs collapse into one refresh after it.
    collection.setRefreshGeneration(1, true);
    collection.setRefreshGeneration(2, true);
    EXPECT_TRUE(collection.state().pendingRefresh);
    pages.answer(collectionPage({ "a" }));
    pages.waitForRequests(2);
    EXPECT_TRUE(collection.state().refreshing);
    EXPECT_FALSE(collection.state().showsProgress()) << "a background refresh shows no progress line";
    // A reload asked for while refreshing is ignored.
    fireAndForget(collection.reload());
    pages.answer(collectionPage({ "a", "b" }));
    runUntil([&] { return !collection.state().refreshing; });
    // One first load plus one refresh. A third request would mean that the two generations were
    // not collapsed or that the reload was not ignored.
    EXPECT_EQ(pages.cursors.size(), 2);
    EXPECT_EQ(collectionKeys(collection), (QStringList { "a", "b" }));
}

TEST(PagedCollectionTest, ResultsOfAnOlderLoadAreDropped)
{
    CollectionPages pages;
    PagedCollection collection(pages.options());
    collection.start();
    pages.waitForRequests(1);
    pages.answer(collectionPage({ "a" }, QStringLiteral("2")));
    runUntil([&] { return !collection.state().loading; });
    // A load-more overtaken by a reload leaves the state to the reload.
    fireAndForget(collection.loadMore());
    pages.waitForRequests(2);
    // Starts request 3 while request 2, the load-more, is still open. The reload clears
    // loadingMore at once instead of waiting for the overtaken request to settle.
    fireAndForget(collection.reload(false, false));
    pages.waitForRequests(3);
    EXPECT_FALSE(collection.state().loadingMore);
    // Answers go out oldest first, so "late" settles the overtaken load-more and "fresh" settles
    // the reload. If the older result were still applied, "late" would appear among the rows.
    pages.answer(collectionPage({ "late" }));
    pages.answer(collectionPage({ "fresh" }));
    runUntil([&] { return !collection.state().loading; });
    EXPECT_EQ(collectionKeys(collection), (QStringList { "fresh" }));
}

TEST(PagedCollectionTest, FailuresShowTheErrorStateOrKeepTheRows)
{
    // Both rounds run the same steps. They differ in whether a failed next page is kept in the
    // state, and so in what a later scroll does.
    for (const bool listStatus : { false, true }) {
        SCOPED_TRACE(listStatus ? "with list status" : "without list status");
        CollectionPages pages;
        PagedCollection::Options options = pages.options();
        options.showListStatus = listStatus;
        PagedCollection collection(std::move(options));
        int toasts = 0;
        QObject::connect(&collection, &PagedCollection::loadMoreFailedNotice, [&] { ++toasts; });
        collection.start();
        pages.waitForRequests(1);
        pages.fail();
        runUntil([&] { return !collection.state().loading; });
        EXPECT_TRUE(collection.state().error);

        fireAndForget(collection.reload());
        pages.waitForRequests(2);
        pages.answer(collectionPage({ "a" }, QStringLiteral("2")));
        runUntil([&] { return !collection.state().loading; });
        EXPECT_FALSE(collection.state().error);

        // Here the scroll asks for the next page, not a direct loadMore call. It can do so because
        // the reload left cursor "2" behind.
        collection.scrolled(100);
        pages.waitForRequests(3);
        pages.fail();
        // The notice is emitted once in both rounds; showListStatus decides just whether
        // loadMoreFailed is set as well.
        runUntil([&] { return toasts == 1; });
        EXPECT_EQ(collection.state().loadMoreFailed, listStatus);
        // With the failure row shown, scrolling does not try again; without it, it does.
        collection.scrolled(0);
        // Three requests went out before this scroll: the failed first load, the reload and the
        // failed next page. With the failure kept in the state the count stays at 3; otherwise the
        // scroll sends a fourth.
        EXPECT_EQ(pages.cursors.size(), listStatus ? 3 : 4);
        EXPECT_EQ(collectionKeys(collection), (QStringList { "a" }));
    }
}

TEST(PagedCollectionTest, ARowRemovesItsOwnItem)
{
    CollectionPages pages;
    PagedCollection collection(pages.options());
    collection.start();
    pages.waitForRequests(1);
    pages.answer(collectionPage({ "a", "b", "c" }));
    runUntil([&] { return !collection.state().loading; });
    collection.removeKey(QStringLiteral("b"));
    EXPECT_EQ(collectionKeys(collection), (QStringList { "a", "c" }));
}

} // namespace
