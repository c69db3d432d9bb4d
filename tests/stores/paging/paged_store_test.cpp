/*
 * Drives PagedStore page by page against scripted answers and compares the rows, the cursors, the
 * list status and the arguments of its signals. Requests are numbered from 0 in the order the
 * store sends them, and a test settles them by number, in order or late. The merge tests use a
 * loader with fixed pages looked up by cursor instead, as only what two pages make together
 * matters there. more() opens at most one page per turn of the event loop, so a test that pages on
 * repeatedly drains the events in between.
 */
#include "paged_store_fixture.h"

#include "platform/session/session_identity.h"
#include "utils/json.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pagedtest;
using namespace std::chrono_literals;

namespace {

using Status = PagedListStatus;

// Builds the argument list a QSignalSpy records for a signal with two row numbers. What the second
// number means depends on the signal: itemsInserted and itemsRemoved carry (first, count),
// itemsUpdated carries (first, last). Two rows from row 2 on are thus (2, 2) when removed, and row
// 1 alone is (1, 1) when updated.
QVariantList pagedSpan(qsizetype first, qsizetype second)
{
    return { QVariant::fromValue(first), QVariant::fromValue(second) };
}

SessionIdentity pagedUser(qint64 generation, const QString &id)
{
    return SessionIdentity { generation, id };
}

// Gives each test its own scripted source, so request numbers start at 0. The source is a member
// and outlives the stores, which are locals of the test body. A test that loops over cases puts a
// new ScriptedSource in its place to start the numbers again.
class PagedStoreTest : public ::testing::Test {
protected:
    // Opens pages until `pages` are open, each answered with one item "p<n>" and the cursor "c<n+1>".
    void openPages(PagedStore &store, int pages)
    {
        // The caller must have called start() and left its request open: the first round only
        // answers it. With two pages the answers are p1 with c2 and p2 with c3, which leaves c3
        // for the next more().
        for (int n = 1; n <= pages; ++n) {
            if (n > 1) {
                store.more();
                // Lets the turn of the event loop pass, or the more() of the next round would open
                // nothing.
                testsupport::drainEvents();
            }
            m_source.answer(m_source.count() - 1, postPage({ QStringLiteral("p%1").arg(n) }, QStringLiteral("c%1").arg(n + 1)));
        }
    }

    ScriptedSource m_source;
};

TEST_F(PagedStoreTest, RequestsCarryCursorLimitAndTheStoreToken)
{
    auto store = makeStore(m_source);
    store->start();
    store->start();
    // The second start() finds the first page already on its way and sends nothing.
    ASSERT_EQ(m_source.count(), 1);
    EXPECT_FALSE(m_source.request(0).cursor);
    EXPECT_EQ(m_source.request(0).limit, 20);
    EXPECT_EQ(m_source.request(0).cancelToken, store->cancelToken());
    EXPECT_EQ(m_source.request(0).queryParameters(), (Json { { "limit", 20 } }));
    m_source.answer(0, postPage({ "a" }, QStringLiteral("c 2")));
    store->more();
    // The space stays as it is: the parameters hold the plain cursor, not an escaped one.
    EXPECT_EQ(m_source.request(1).queryParameters(), (Json { { "cursor", "c 2" }, { "limit", 20 } }));
}

TEST_F(PagedStoreTest, EndsOnARepeatedEmptyOrMissingCursorAndKeepsTheFirstOccurrence)
{
    struct Case {
        const char *name;
        std::optional<QString> secondCursor;
        bool secondHasMore;
    };
    const QList<Case> cases = {
        { "repeated cursor", QStringLiteral("c2"), true },
        { "empty cursor", QString(), true },
        { "cursor without has_more", QStringLiteral("c3"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_source = ScriptedSource();
        auto store = makeStore(m_source);
        QSignalSpy resets(store.get(), &PagedStore::itemsReset);
        QSignalSpy inserted(store.get(), &PagedStore::itemsInserted);
        store->start();
        m_source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2")));
        store->more();
        store->more(); // the same turn of the event loop: one page at most
        ASSERT_EQ(m_source.count(), 2);
        EXPECT_EQ(store->state().end, Status::End::Spinner);
        CursorPage<Post> second = postPage({ "b", "c" }, c.secondCursor);
        second.hasMore = c.secondHasMore;
        second.items[0].likes = 99; // the later copy of b never replaces the first
        m_source.answer(1, second);
        EXPECT_EQ(shownIds(*store), (QStringList { "a", "b", "c" }));
        EXPECT_EQ(pagedItem<Post>(*store, 1)->likes, 0);
        EXPECT_EQ(store->state().end, Status::End::NoMore);
        EXPECT_EQ(resets.count(), 0) << "pages are appended in place";
        // One insertion for a and b, one for c: the repeated b is skipped, so the second covers
        // row 2 with a count of 1.
        ASSERT_EQ(inserted.count(), 2);
        EXPECT_EQ(inserted.at(1), pagedSpan(2, 1));
        // After this the limit of one page per turn no longer holds more() back, so an unchanged
        // count of 2 proves the end of the list.
        testsupport::drainEvents();
        store->more();
        EXPECT_EQ(m_source.count(), 2);
    }
}

TEST_F(PagedStoreTest, ARepeatedKeyCanKeepItsFirstPlaceWithItsLatestContent)
{
    PagedStore::Options options;
    options.load = m_source.loader();
    options.repeats = PagedStore::Repeats::LatestContent;
    PagedStore store(std::move(options));
    QSignalSpy updated(&store, &PagedStore::itemsUpdated);
    QSignalSpy resets(&store, &PagedStore::itemsReset);
    store.start();
    m_source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2")));
    store.more();
    // b repeats a row of the first page, c repeats a key of its own page; the likes 5 and 7 mark
    // the later copies.
    CursorPage<Post> second = postPage({ "c", "b", "d", "c" }, std::nullopt);
    second.items[1].likes = 5;
    second.items[3].likes = 7;
    m_source.answer(1, second);
    EXPECT_EQ(shownIds(store), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(pagedItem<Post>(store, 1)->likes, 5) << "b keeps its place with the later copy";
    EXPECT_EQ(pagedItem<Post>(store, 2)->likes, 7) << "a key repeated within one page takes its last copy";
    // Only b was shown before. The two copies of c are merged before the row is inserted, so c
    // needs no update.
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0), pagedSpan(1, 1));
    EXPECT_EQ(resets.count(), 0);
}

// Pages handed out at once, by cursor ("" for the first page), withdrawals and all.
PagedStore::Loader pagedFixedPages(QHash<QString, PagedPage> pages)
{
    // A first page is asked for without a cursor and found under the empty string; a cursor that
    // is not in the table gives a default page with no items.
    return [pages = std::move(pages)](PageRequest request) -> QCoro::Task<PagedPage> {
        co_return pages.value(request.cursor.value_or(QString()));
    };
}

PagedItem pagedPost(const QString &id, int likes = 0)
{
    return PagedItem { id, QVariant::fromValue(Post { id, QStringLiteral("u-") + id, likes }) };
}

TEST(PagedStoreMergeTest, EachRuleKeepsTheCopyOfARepeatedKeyItNames)
{
    // The second page repeats b with new content, withdraws c and brings it back, and withdraws keys never shown.
    struct Case {
        const char *name;
        PagedStore::Repeats repeats;
        bool withdrawC;
        QStringList ids;
        QList<int> likes;
    };
    // Without the withdrawal, LatestContent and LatestDecides come to the same rows: b takes 5 and
    // c takes 7 where they stand.
    const QList<Case> cases = {
        { "first copy", PagedStore::Repeats::FirstCopy, false, { "a", "b", "c", "d" }, { 0, 0, 0, 0 } },
        { "first copy ignores withdrawals", PagedStore::Repeats::FirstCopy, true, { "a", "b", "c", "d" },
            { 0, 0, 0, 0 } },
        { "latest content", PagedStore::Repeats::LatestContent, false, { "a", "b", "c", "d" }, { 0, 5, 7, 0 } },
        { "latest content ignores withdrawals", PagedStore::Repeats::LatestContent, true, { "a", "b", "c", "d" },
            { 0, 5, 7, 0 } },
        { "latest decides in place", PagedStore::Repeats::LatestDecides, false, { "a", "b", "c", "d" },
            { 0, 5, 7, 0 } },
        { "latest decides: a withdrawn key that comes back goes last", PagedStore::Repeats::LatestDecides, true,
            { "a", "b", "d", "c" }, { 0, 5, 0, 7 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PagedPage first { { pagedPost("a"), pagedPost("b"), pagedPost("c"), PagedItem::withdrawal("x") }, "c2" };
        PagedPage second;
        second.items = { pagedPost("b", 5), pagedPost("d"), PagedItem::withdrawal("y") };
        // The second page then reads b, withdrawal of c, d, withdrawal of y, c. Under
        // LatestDecides c gives up its place and returns behind d, hence a, b, d, c with likes 0,
        // 5, 0, 7.
        if (c.withdrawC)
            second.items.insert(1, PagedItem::withdrawal("c"));
        second.items.append(pagedPost("c", 7));
        PagedStore::Options options;
        options.load = pagedFixedPages({ { QString(), first }, { QStringLiteral("c2"), second } });
        options.repeats = c.repeats;
        PagedStore store(std::move(options));
        // The settled calls are run to their end one by one, so both pages open with no draining
        // in between.
        testsupport::runTask(store.reloadFirstPageSettled());
        EXPECT_EQ(shownIds(store), (QStringList { "a", "b", "c" })) << "a withdrawal never makes a row";
        testsupport::runTask(store.moreSettled());
        EXPECT_EQ(shownIds(store), c.ids);
        QList<int> likes;
        for (qsizetype row = 0; row < store.count(); ++row)
            likes.append(pagedItem<Post>(store, row)->likes);
        EXPECT_EQ(likes, c.likes);
        // Merged afresh (a first-page reload in place of the pages), the rows come out the same.
        testsupport::runTask(store.reloadOpenPages());
        EXPECT_EQ(shownIds(store), c.ids);
    }
}

TEST(PagedStoreMergeTest, AWithdrawalTakesAShownRowOutWithSignalsAViewCanFollow)
{
    PagedStore::Options options;
    options.repeats = PagedStore::Repeats::LatestDecides;
    options.load = pagedFixedPages({ { QString(), PagedPage { { pagedPost("a"), pagedPost("b") }, "c2" } },
        { QStringLiteral("c2"), PagedPage { { PagedItem::withdrawal("a"), pagedPost("c") }, std::nullopt } } });
    PagedStore store(std::move(options));
    testsupport::runTask(store.reloadFirstPageSettled());
    QList<qsizetype> counts;
    // Each signal notes the row count at the moment it fires. a loses its row and c gains one, so
    // the count has to be back at 2 by the last signal.
    const auto countNow = [&] { counts.append(store.count()); };
    QObject::connect(&store, &PagedStore::itemsRemoved, countNow);
    QObject::connect(&store, &PagedStore::itemsInserted, countNow);
    QObject::connect(&store, &PagedStore::itemsReset, countNow);
    testsupport::runTask(store.moreSettled());
    EXPECT_EQ(shownIds(store), (QStringList { "b", "c" }));
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), 2) << "the last signal leaves the rows as shown";
}

TEST_F(PagedStoreTest, AStuckCursorCanFailThePageInsteadOfEndingTheList)
{
    struct Case {
        const char *name;
        std::optional<QString> next;
        bool hasMore;
        bool refused;
    };
    // The second page is asked for with c2, so c2 as its next cursor leads back to itself. A
    // missing cursor is refused only while the page claims more; with hasMore false it is the
    // plain end.
    const QList<Case> cases = {
        { "the cursor of an earlier page", QStringLiteral("c2"), true, true },
        { "more without a cursor", std::nullopt, true, true },
        { "an empty cursor", QString(), true, true },
        { "a new cursor", QStringLiteral("c3"), true, false },
        { "the end", std::nullopt, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_source = ScriptedSource();
        PagedStore::Options options;
        options.load = m_source.loader();
        options.stuckCursor = PagedStore::StuckCursor::Refused;
        PagedStore store(std::move(options));
        store.start();
        m_source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
        store.more();
        CursorPage<Post> second = postPage({ "b" }, c.next);
        second.hasMore = c.hasMore;
        m_source.answer(1, second);
        EXPECT_EQ(store.lastPageFailed(), c.refused);
        EXPECT_EQ(shownIds(store), (c.refused ? QStringList { "a" } : QStringList { "a", "b" }));
        if (c.refused) {
            try {
                std::rethrow_exception(store.lastPageError());
            } catch (const std::logic_error &error) {
                EXPECT_STREQ(error.what(), PagedStore::kStuckCursorError);
            } catch (...) {
                ADD_FAILURE() << "another error";
            }
            store.retryMore();
            EXPECT_EQ(m_source.count(), 3) << "a retry asks for the page again";
            EXPECT_EQ(*m_source.request(2).cursor, QStringLiteral("c2"));
        }
    }

    // A first page without a cursor to its more fails; reloaded while later pages are open, its cursor is no repeat.
    m_source = ScriptedSource();
    PagedStore::Options options;
    options.load = m_source.loader();
    options.stuckCursor = PagedStore::StuckCursor::Refused;
    PagedStore store(std::move(options));
    store.start();
    CursorPage<Post> stuck = postPage({ "a" }, std::nullopt);
    stuck.hasMore = true;
    m_source.answer(0, stuck);
    EXPECT_TRUE(store.firstPageFailed());
    store.reloadFirstPage();
    m_source.answer(1, postPage({ "a" }, QStringLiteral("c2")));
    store.more();
    m_source.answer(2, postPage({ "b" }, QStringLiteral("c3")));
    // The pages open now were asked for with no cursor and with c2. The reload brings c2 again,
    // which would be refused if it were compared with the pages it replaces.
    store.reloadFirstPage();
    m_source.answer(3, postPage({ "a" }, QStringLiteral("c2")));
    EXPECT_FALSE(store.firstPageFailed());
}

TEST_F(PagedStoreTest, EmptyFirstPageShowsTheEmptyBodyOnly)
{
    auto store = makeStore(m_source);
    store->start();
    EXPECT_EQ(store->state().body, Status::Body::Spinner);
    m_source.answer(0, postPage({}, std::nullopt));
    EXPECT_EQ(store->state().body, Status::Body::Empty);
    // An empty list gets no mark for its end: the body already tells it, so end is None and not
    // NoMore.
    EXPECT_EQ(store->state().end, Status::End::None);
}

TEST_F(PagedStoreTest, RefreshCancelsPagesInFlightJoinsASecondCallerAndFallsBackToTheFirstPage)
{
    auto store = makeStore(m_source);
    store->start();
    openPages(*store, 3);
    store->more();
    ASSERT_EQ(m_source.count(), 4);
    // Kept from the request, because the refresh moves the store on to a new token.
    const CancelTokenPtr oldToken = m_source.request(3).cancelToken;

    auto first = store->refresh();
    auto second = store->refresh();
    ASSERT_EQ(m_source.count(), 5) << "one reload for both callers";
    EXPECT_TRUE(oldToken->isCancelled()) << "the page in flight belongs to the list being replaced";
    EXPECT_FALSE(m_source.request(4).cancelToken->isCancelled());
    EXPECT_EQ(shownIds(*store), (QStringList { "p1", "p2", "p3" })) << "old rows while the first page reloads";
    EXPECT_EQ(store->state().end, Status::End::None);
    store->more();
    store->retryMore();
    EXPECT_EQ(m_source.count(), 5) << "no loading more while refreshing";

    // Request 3 is answered after its cancellation, and its row must not appear.
    m_source.answer(3, postPage({ "late" }, std::nullopt));
    EXPECT_FALSE(shownIds(*store).contains("late"));
    m_source.answer(4, postPage({ "n1" }, QStringLiteral("c2")));
    // Both tasks wait for request 4 and have to end with it, each within a second.
    testsupport::runTask(std::move(first), 1s);
    testsupport::runTask(std::move(second), 1s);
    EXPECT_EQ(store->cursors().size(), 1);
    EXPECT_EQ(shownIds(*store), (QStringList { "n1" }));
    EXPECT_EQ(store->state().end, Status::End::LoadMore);
}

TEST_F(PagedStoreTest, FailedRefreshKeepsThePagesAndOffersTheCancelledPageAgain)
{
    auto store = makeStore(m_source);
    store->start();
    openPages(*store, 2);
    store->more();
    auto refresh = store->refresh();
    // Request 3 is the refresh; request 2 for c3 was cancelled when the refresh began and is left
    // unanswered.
    m_source.fail(3);
    testsupport::runTask(std::move(refresh), 1s);
    // No cursor, c2 and c3: the cancelled page keeps its place among the open ones though it has
    // no rows.
    EXPECT_EQ(store->cursors().size(), 3);
    EXPECT_EQ(shownIds(*store), (QStringList { "p1", "p2" }));
    EXPECT_TRUE(store->state().refreshFailed);
    // The cancelled page reads as failed, so that retryMore() can ask for it again with c3.
    EXPECT_EQ(store->state().end, Status::End::LoadMoreFailed);
    store->retryMore();
    ASSERT_EQ(m_source.count(), 5);
    EXPECT_EQ(m_source.request(4).cursor, QStringLiteral("c3"));
}

TEST_F(PagedStoreTest, APageTheCheckRefusesFailsWithItsErrorAndItsCursorIsAskedAgain)
{
    PagedStore::Options options;
    options.load = m_source.loader();
    QList<QStringList> rowsSeen;
    // The options need the check before the store exists, so the pointer is filled in afterwards,
    // but before start() leads to the first check.
    PagedStore *checked = nullptr;
    // Refuses a further page that brings nothing new.
    options.checkPage = [&](const PageRequest &request, const PagedPage &page) {
        rowsSeen.append(shownIds(*checked));
        if (!request.cursor)
            return;
        // One unknown key is enough to accept the page. A page with no items has none and is
        // refused like a page of repeats.
        for (const PagedItem &item : page.items) {
            if (checked->indexOfKey(item.key) < 0)
                return;
        }
        throw std::runtime_error("nothing new");
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    checked = store.get();
    store->start();
    m_source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
    store->more();
    m_source.answer(1, postPage({ "a" }, QStringLiteral("c3")));
    EXPECT_EQ(rowsSeen, (QList<QStringList> { {}, { "a" } })) << "the check sees the rows from before the page";
    EXPECT_EQ(shownIds(*store), QStringList { "a" });
    EXPECT_TRUE(store->lastPageFailed());
    ASSERT_TRUE(store->lastPageError());
    EXPECT_THROW(std::rethrow_exception(store->lastPageError()), std::runtime_error);
    EXPECT_EQ(store->state().end, Status::End::LoadMoreFailed);
    // The c3 of the refused page is not taken over; the retry below goes back to c2.
    EXPECT_FALSE(store->nextCursor());
    store->more();
    testsupport::drainEvents();
    EXPECT_EQ(m_source.count(), 2) << "a refused page blocks paging on";

    store->retryMore();
    ASSERT_EQ(m_source.count(), 3);
    EXPECT_EQ(m_source.request(2).cursor, QStringLiteral("c2"));
    m_source.answer(2, postPage({ "b" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));
    EXPECT_FALSE(store->lastPageFailed());
    EXPECT_FALSE(store->lastPageError());
    EXPECT_EQ(store->state().end, Status::End::NoMore);
}

TEST_F(PagedStoreTest, DestroyingTheStoreCancelsItsLoadsAndDropsTheirResults)
{
    auto store = makeStore(m_source);
    store->start();
    // Taken before the reset, as the store can no longer be asked for it afterwards.
    const CancelTokenPtr token = store->cancelToken();
    store.reset();
    EXPECT_TRUE(token->isCancelled());
    m_source.answer(0, postPage({ "a" }, std::nullopt)); // must not touch the store
}

TEST_F(PagedStoreTest, ResultsOfAnOlderSessionAreDroppedAndANewOneStartsAfresh)
{
    auto store = makeStore(m_source);
    store->setSessionIdentity(pagedUser(1, "u1"));
    store->start();
    m_source.answer(0, postPage({ "a" }, QStringLiteral("c2")));
    store->more();
    auto refresh = store->refresh();
    ASSERT_EQ(m_source.count(), 3);
    // By now requests 1 (the next page) and 2 (the refresh) belong to u1 and are still open.
    QSignalSpy resets(store.get(), &PagedStore::itemsReset);

    store->setSessionIdentity(pagedUser(2, "u2"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(store->count(), 0) << "never the previous account's rows";
    EXPECT_EQ(store->state().body, Status::Body::Spinner);
    EXPECT_TRUE(m_source.request(2).cancelToken->isCancelled());
    ASSERT_EQ(m_source.count(), 4) << "the new account's first page";
    testsupport::runTask(std::move(refresh), 1s); // the old account's refresh ends with it

    // Both late answers arrive after the change of account, while request 3 is still open, so the
    // list has to stay empty.
    m_source.answer(1, postPage({ "old-2" }, std::nullopt));
    m_source.answer(2, postPage({ "old-1" }, std::nullopt));
    EXPECT_EQ(store->count(), 0);
    m_source.answer(3, postPage({ "new" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), QStringList { "new" });

    // An identity without a user clears the rows and, unlike a new user, sends no request.
    store->setSessionIdentity(SessionIdentity { 3, std::nullopt });
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(m_source.count(), 4) << "signed out: nothing loads";
    // The refresh has nothing to load, yet its task must end, or a caller would wait for ever.
    testsupport::runTask(store->refresh(), 1s);
    EXPECT_EQ(m_source.count(), 4);
}

TEST_F(PagedStoreTest, ChangesApplyInPlaceToRowsAndToThePagesKept)
{
    auto store = makeStore(m_source);
    store->start();
    m_source.answer(0, postPage({ "a", "b" }, QStringLiteral("c2"), QStringLiteral("amy")));
    store->more();
    m_source.answer(1, postPage({ "c", "d" }, QStringLiteral("c3"), QStringLiteral("bob")));
    QSignalSpy updated(store.get(), &PagedStore::itemsUpdated);
    QSignalSpy removed(store.get(), &PagedStore::itemsRemoved);

    store->applyChange(EntityChange { EntityChange::kPost, "b", EntityChange::kLiked, 5 });
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0), pagedSpan(1, 1));
    EXPECT_EQ(pagedItem<Post>(*store, 1)->likes, 5);

    store->applyChange(EntityChange { EntityChange::kUser, "bob", EntityChange::kBlocked, true });
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0), pagedSpan(2, 2));
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b" }));

    store->applyChange(EntityChange { EntityChange::kPost, "zz", EntityChange::kLiked, 1 });
    EXPECT_EQ(updated.count(), 1) << "a change of nothing shown signals nothing";

    // Reloading the last page merges the kept pages again: the like stays and the kept rows did not change.
    testsupport::drainEvents();
    // The last page lost c and d but is still open, so this loads it again though it did not fail.
    store->retryMore();
    m_source.answer(2, postPage({ "e" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), (QStringList { "a", "b", "e" }));
    // Had the like gone to the shown row only, merging the kept pages would bring b back with 0
    // likes and signal an update.
    EXPECT_EQ(pagedItem<Post>(*store, 1)->likes, 5);
    EXPECT_EQ(updated.count(), 1);
}

TEST_F(PagedStoreTest, ASortedInsertTakesItsPlaceInThePageThatHoldsItAndSurvivesTheNextPage)
{
    auto store = makeStore(m_source);
    // More likes first, then the larger id.
    const auto before = [](const Post &a, const Post &b) { return a.likes != b.likes ? a.likes > b.likes : a.id > b.id; };
    const PagedKeyOf<Post> keyOf = [](const Post &post) { return post.id; };
    pagedInsertSorted<Post>(*store, Post { "x", "amy", 1 }, keyOf, before);
    EXPECT_EQ(store->count(), 0) << "nothing is put in before the first page has a value";

    store->start();
    m_source.answer(0, postPage({ "f", "d" }, QStringLiteral("c2")));
    store->more();
    m_source.answer(1, postPage({ "b" }, QStringLiteral("c3")));
    QSignalSpy inserted(store.get(), &PagedStore::itemsInserted);
    QSignalSpy removed(store.get(), &PagedStore::itemsRemoved);
    QSignalSpy updated(store.get(), &PagedStore::itemsUpdated);

    // e falls between f and d at row 1. a sorts behind b and goes to row 4, the end of what is
    // loaded. d already stands where it belongs, so it is updated in place. b rises to 9 likes and
    // moves from row 3 to row 0.
    const struct {
        Post item;
        QStringList rows;
        QVariantList signal; // (first, count) of the one insertion, or (first, last) of the update in place
        bool inPlace;
    } steps[] = {
        { Post { "e", "amy", 0 }, { "f", "e", "d", "b" }, pagedSpan(1, 1), false },
        { Post { "a", "amy", 0 }, { "f", "e", "d", "b", "a" }, pagedSpan(4, 1), false },
        { Post { "d", "amy", 0 }, { "f", "e", "d", "b", "a" }, pagedSpan(2, 2), true },
        { Post { "b", "amy", 9 }, { "b", "f", "e", "d", "a" }, pagedSpan(0, 1), false },
    };
    for (const auto &step : steps) {
        // removed is not cleared here, so its count after the loop covers all four steps.
        inserted.clear();
        updated.clear();
        pagedInsertSorted<Post>(*store, step.item, keyOf, before);
        EXPECT_EQ(shownIds(*store), step.rows) << step.item.id.toStdString();
        QSignalSpy &spy = step.inPlace ? updated : inserted;
        ASSERT_EQ(spy.count(), 1) << step.item.id.toStdString();
        EXPECT_EQ(spy.at(0), step.signal) << step.item.id.toStdString();
    }
    EXPECT_EQ(removed.count(), 1) << "only the moved row left its old place";
    EXPECT_EQ(pagedItem<Post>(*store, 0)->likes, 9);

    // The inserted rows joined their pages: a failed next page merges the pages again, and they stay where they were.
    testsupport::drainEvents();
    store->more();
    m_source.fail(2);
    EXPECT_EQ(shownIds(*store), (QStringList { "b", "f", "e", "d", "a" }));
    store->retryMore();
    m_source.answer(3, postPage({ "0" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), (QStringList { "b", "f", "e", "d", "a", "0" }));
    // The second page was answered with b at 0 likes; 9 shows that the inserted copy has taken its
    // place in the pages kept.
    EXPECT_EQ(pagedItem<Post>(*store, 0)->likes, 9);
}

} // namespace
