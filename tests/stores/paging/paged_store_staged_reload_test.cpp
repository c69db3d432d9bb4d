/*
 * Drives reloadOpenPages(), which asks for the open pages again one by one while the old rows stay
 * shown, and then puts the new rows in place in one step. A further page is asked for with the
 * cursor the page before it brought, so the tests have to answer those requests in order. The
 * result is Swapped, Failed when a page fails or is refused, or Dropped when a newer load or
 * another account overtakes the reload. outcomeOf() runs a reload in the background and leaves
 * that result where the test can poll it.
 */
#include "paged_store_fixture.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_identity.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pagedtest;

namespace {

using Outcome = std::shared_ptr<std::optional<PagedStore::StagedReload>>;

// Runs the reload in the background; the outcome is there once it ended.
Outcome outcomeOf(QCoro::Task<PagedStore::StagedReload> task)
{
    // The optional stays empty while the reload runs, so has_value() doubles as the sign that it
    // has ended.
    auto outcome = std::make_shared<std::optional<PagedStore::StagedReload>>();
    fireAndForget([](QCoro::Task<PagedStore::StagedReload> running, Outcome into) -> QCoro::Task<void> {
        *into = co_await std::move(running);
    }(std::move(task), outcome));
    return outcome;
}

// Opens three pages: a b | c | d, the last one with more after it.
void openThreePages(PagedStore &store, ScriptedSource &source)
{
    store.start();
    source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2")));
    store.more();
    source.answer(1, postPage({ "c" }, QStringLiteral("c3")));
    // The second more() needs the cursor c3, so wait until the store offers it.
    testsupport::runUntil([&] { return store.nextCursor().has_value(); });
    store.more();
    source.answer(2, postPage({ "d" }, QStringLiteral("c4")));
    ASSERT_EQ(shownIds(store), (QStringList { "a", "b", "c", "d" }));
}

TEST(PagedStoreStagedReloadTest, TheOpenPagesComeAgainOneAfterTheOtherAndReplaceTheRowsAtOnce)
{
    ScriptedSource source;
    auto store = makeStore(source);
    openThreePages(*store, source);
    int changes = 0;
    // Connected after the pages were opened, so the count covers the reload alone.
    QObject::connect(store.get(), &PagedStore::changed, [&changes] { ++changes; });

    const Outcome outcome = outcomeOf(store->reloadOpenPages());
    EXPECT_TRUE(store->reloadingOpenPages());
    ASSERT_EQ(source.count(), 4);
    EXPECT_EQ(source.request(3).cursor, std::nullopt);
    source.answer(3, postPage({ "a2", "b" }, QStringLiteral("c2")));
    // The answer to one page sends the request for the next: request 3 asks for the first page, 4
    // for c2 and 5 for c3.
    ASSERT_EQ(source.count(), 5);
    EXPECT_EQ(source.request(4).cursor, QStringLiteral("c2"));
    source.answer(4, postPage({ "c" }, QStringLiteral("c3")));
    ASSERT_EQ(source.count(), 6);
    EXPECT_EQ(source.request(5).cursor, QStringLiteral("c3"));
    // Nothing moved while the pages came in.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b", "c", "d" }));

    // The third answer completes the set of three open pages, so c9 is kept as the next cursor and
    // not asked for.
    source.answer(5, postPage({ "e" }, QStringLiteral("c9")));
    testsupport::runUntil([&] { return outcome->has_value(); });
    EXPECT_EQ(**outcome, PagedStore::StagedReload::Swapped);
    EXPECT_FALSE(store->reloadingOpenPages());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shownIds(*store), (QStringList { "a2", "b", "c", "e" }));
    // These are the cursors the pages were asked for with; the first page has none.
    EXPECT_EQ(store->cursors(), (QList<PagedStore::Cursor> { std::nullopt, QStringLiteral("c2"), QStringLiteral("c3") }));
    EXPECT_EQ(store->nextCursor(), QStringLiteral("c9"));

    // The swapped pages are the store's own: paging goes on from them.
    store->more();
    ASSERT_EQ(source.count(), 7);
    EXPECT_EQ(source.request(6).cursor, QStringLiteral("c9"));

    // A page still on its way is none of the pages shown, and its late answer finds no place.
    const Outcome again = outcomeOf(store->reloadOpenPages());
    // Request 6 for c9 is still unanswered, so the reload covers three pages with requests 7 to 9
    // and does not ask for c9 again.
    source.answer(7, postPage({ "a" }, QStringLiteral("c2")));
    source.answer(8, postPage({ "c" }, QStringLiteral("c3")));
    source.answer(9, postPage({ "e" }, QStringLiteral("c9")));
    testsupport::runUntil([&] { return again->has_value(); });
    EXPECT_EQ(**again, PagedStore::StagedReload::Swapped);
    EXPECT_EQ(source.count(), 10);
    source.answer(6, postPage({ "late" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "c", "e" }));
    EXPECT_EQ(store->nextCursor(), QStringLiteral("c9"));
}

TEST(PagedStoreStagedReloadTest, AListThatEndsSoonerKeepsFewerPagesAndAFailedOrRefusedPageKeepsTheRows)
{
    ScriptedSource source;
    PagedStore::Options options;
    options.load = source.loader();
    // A page whose next cursor is the one it was asked with does not move on.
    options.checkPage = [](const PageRequest &request, const PagedPage &page) {
        // The first page is asked for without a cursor, so this check can refuse only further
        // pages.
        if (page.nextCursor && page.nextCursor == request.cursor)
            throw JsonFormatError("cursor did not move");
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    openThreePages(*store, source);

    const Outcome shorter = outcomeOf(store->reloadOpenPages());
    source.answer(3, postPage({ "a" }, QStringLiteral("c2")));
    // The second page has no next cursor, so the reload ends after two of the three pages and
    // swaps those in.
    source.answer(4, postPage({ "b" }, std::nullopt));
    testsupport::runUntil([&] { return shorter->has_value(); });
    EXPECT_EQ(**shorter, PagedStore::StagedReload::Swapped);
    EXPECT_EQ(source.count(), 5);
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    EXPECT_EQ(store->cursors(), (QList<PagedStore::Cursor> { std::nullopt, QStringLiteral("c2") }));
    EXPECT_EQ(store->nextCursor(), std::nullopt);

    struct Case {
        const char *name;
        std::function<void(ScriptedSource &, qsizetype call)> second;
    };
    // The refused page answers with c2 although it was asked for with c2, which checkPage throws
    // on.
    const Case cases[] = {
        { "failed", [](ScriptedSource &s, qsizetype call) { s.fail(call); } },
        { "refused",
            [](ScriptedSource &s, qsizetype call) { s.answer(call, postPage({ "x" }, QStringLiteral("c2"))); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, as the request numbers run on: the first case uses 5 and
        // 6.
        const qsizetype first = source.count();
        const Outcome outcome = outcomeOf(store->reloadOpenPages());
        source.answer(first, postPage({ "z" }, QStringLiteral("c2")));
        c.second(source, first + 1);
        testsupport::runUntil([&] { return outcome->has_value(); });
        EXPECT_EQ(**outcome, PagedStore::StagedReload::Failed);
        EXPECT_FALSE(store->reloadingOpenPages());
        // The first page had already come with z, yet none of it shows: a reload that fails midway
        // leaves both rows and cursors alone.
        EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
        EXPECT_EQ(store->cursors(), (QList<PagedStore::Cursor> { std::nullopt, QStringLiteral("c2") }));
    }
}

TEST(PagedStoreStagedReloadTest, ANewerLoadDropsARunningReloadAndChangesReachTheStagedPages)
{
    ScriptedSource source;
    auto store = makeStore(source);
    store->setSessionIdentity(SessionIdentity { 1, QStringLiteral("u1") });
    store->start();
    source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
    store->more();
    source.answer(1, postPage({ "b" }, std::nullopt));

    // Overtaken by a second reload: its late pages are dropped.
    const Outcome older = outcomeOf(store->reloadOpenPages());
    const Outcome newer = outcomeOf(store->reloadOpenPages());
    // Requests 2 and 3 both ask for the first page, one for each reload.
    ASSERT_EQ(source.count(), 4);
    source.answer(2, postPage({ "old" }, QStringLiteral("c2")));
    testsupport::runUntil([&] { return older->has_value(); });
    EXPECT_EQ(**older, PagedStore::StagedReload::Dropped);
    source.answer(3, postPage({ "a" }, QStringLiteral("c2")));
    // A like that lands between the staged pages is kept by the swap.
    store->applyChange(EntityChange { EntityChange::kPost, QStringLiteral("a"), EntityChange::kLiked, 7 });
    // Page a was staged with no likes of its own, so the swapped row can show 7 only if the change
    // reached the staged copy.
    source.answer(4, postPage({ "b" }, std::nullopt));
    testsupport::runUntil([&] { return newer->has_value(); });
    EXPECT_EQ(**newer, PagedStore::StagedReload::Swapped);
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    EXPECT_EQ(pagedItem<Post>(*store, 0)->likes, 7);

    // A first-page reload and a new account each drop the reload that runs.
    const Outcome byFirstPage = outcomeOf(store->reloadOpenPages());
    store->reloadFirstPage();
    // Request 5 belongs to the staged reload and request 6 to the first-page load that overtook
    // it.
    source.answer(5, postPage({ "stale" }, QStringLiteral("c2")));
    testsupport::runUntil([&] { return byFirstPage->has_value(); });
    EXPECT_EQ(**byFirstPage, PagedStore::StagedReload::Dropped);
    source.answer(6, postPage({ "a" }, std::nullopt));

    const Outcome bySession = outcomeOf(store->reloadOpenPages());
    // Read before the identity changes, because a new account can send a request of its own and
    // shift the count.
    const qsizetype call = source.count() - 1;
    store->setSessionIdentity(SessionIdentity { 2, QStringLiteral("u2") });
    source.answer(call, postPage({ "u1-only" }, std::nullopt));
    testsupport::runUntil([&] { return bySession->has_value(); });
    EXPECT_EQ(**bySession, PagedStore::StagedReload::Dropped);
    EXPECT_FALSE(shownIds(*store).contains(QStringLiteral("u1-only")));
}

} // namespace
