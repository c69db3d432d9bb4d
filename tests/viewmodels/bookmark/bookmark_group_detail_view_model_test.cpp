/*
 * Runs BookmarkGroupDetailViewModel against a fake server and checks its two paged lists, the
 * posts and the bookmarks that are no longer available, along with moves, retries and account
 * changes. SetUp installs default replies for both lists. A test that needs other answers
 * registers the same path again, and requests that come in afterwards get the new reply. Tests run
 * the event loop until state flags or the server's request log show a step has been reached, and
 * only then read the lists or cause the next event. Delayed replies let a reload or session change
 * overtake a request that is still open.
 */
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"

#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_store.h"
#include "stores/paging/paged_items.h"
#include "support/cursor_page.h"
#include "viewmodels/bookmark/bookmark_screen_fixture.h"

namespace {

using testsupport::LastPage;
using testsupport::postListPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The cursor and group_id travel in the query, so one path matches the first page, later pages and
// every group.
const QString kDetailBookmarksPath = QStringLiteral("/api/v1/me/bookmarks");
const QString kDetailUnavailablePath = QStringLiteral("/api/v1/me/bookmarks/unavailable");

// The id is a JSON number here, while the status and unavailable replies carry post ids as
// strings. The title follows the id, so detailPost(2) is titled "帖子2".
Json detailPost(qint64 id)
{
    return { { "id", id }, { "title", "帖子" + std::to_string(id) }, { "content", "正文" } };
}

class BookmarkGroupDetailTest : public testsupport::BookmarkScreenFixture {
protected:
    // The route handler reads this on each request, so a test can fail and then repair the second
    // page without registering the route again.
    bool failSecondPage = false;

    void SetUp() override
    {
        // The base builds the container that view models are constructed from. No model exists
        // yet, so the routes below are in place before the first list request.
        BookmarkScreenFixture::SetUp();
        // The second page repeats post 2; the unavailable list repeats its item across pages.
        net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, [this](const RecordedRequest &request) {
            // "c2" is the cursor the first page hands out. Any request without it gets the first
            // page, so a reload starts the list over.
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2")) {
                // Only the second page can fail, which puts the error on loading more and leaves
                // the first read working.
                if (failSecondPage)
                    return FakeResponse::json(500, Json::object());
                return FakeResponse::envelope(
                    postListPage(Json::array({ detailPost(2), detailPost(3) }), nullptr, LastPage::NullCursor));
            }
            // Post 1 comes twice within this page, so repeats inside one page are covered too: 1,
            // 2, 1 must give the rows 1, 2. With the second page's 2, 3 the list becomes 1, 2, 3.
            return FakeResponse::envelope(
                postListPage(Json::array({ detailPost(1), detailPost(2), detailPost(1) }), "c2"));
        });
        net.server.on(QStringLiteral("GET"), kDetailUnavailablePath, [](const RecordedRequest &request) {
            const Json item = { { "unavailable", true }, { "post_id", "9001" }, { "group_id", "g1" } };
            // Page "u2" brings 9001 again plus 9002, so two pages with three items must end as two
            // rows. The null group_id checks that an item without a group is still read.
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("u2"))
                return FakeResponse::envelope(postListPage(
                    Json::array({ item, { { "unavailable", true }, { "post_id", "9002" }, { "group_id", nullptr } } }),
                    nullptr, LastPage::NullCursor));
            return FakeResponse::envelope(postListPage(Json::array({ item }), "u2"));
        });
    }

    // Keeps row order, so comparing the result checks order as well as content. Each row below
    // count() must hold a FeedPost, because the item is dereferenced without a check.
    static QList<qint64> ids(const BookmarkGroupDetailViewModel &model)
    {
        QList<qint64> out;
        for (qsizetype row = 0; row < model.posts().count(); ++row)
            out.append(pagedItem<FeedPost>(model.posts(), row)->id);
        return out;
    }

    // The same walk over the unavailable list, whose items keep their post id as a string.
    static QStringList goneIds(const BookmarkGroupDetailViewModel &model)
    {
        QStringList out;
        for (qsizetype row = 0; row < model.unavailable().count(); ++row)
            out.append(pagedItem<UnavailableBookmark>(model.unavailable(), row)->postId);
        return out;
    }

    // Counts matching requests since the server started. The log only grows, so tests take a
    // number beforehand and compare the difference. An empty token leaves the Authorization header
    // out of the match.
    [[nodiscard]] int reads(const QString &path, const QByteArray &token = {}) const
    {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == path && (token.isEmpty() || request.header("Authorization") == "Bearer " + token))
                ++count;
        }
        return count;
    }
};

TEST_F(BookmarkGroupDetailTest, PagesWithoutRepeatsAndRetriesAFailedPageByButtonOnly)
{
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    // Nothing here asks for a read: constructing the model starts both lists, and each has its own
    // loading flag to wait for.
    testsupport::runUntil([&] { return !model.state().loading && !model.state().unavailableLoading; });
    EXPECT_EQ(ids(model), QList<qint64>({ 1, 2 }));
    EXPECT_EQ(goneIds(model), QStringList({ "9001" }));
    // Neither list reply names the group, so the title has to come from the group snapshot.
    EXPECT_EQ(model.title(), QStringLiteral("分组1"));

    failSecondPage = true;
    testsupport::runTask(model.loadMore());
    EXPECT_EQ(model.state().error, QStringLiteral("加载更多失败，可重试"));
    // Counts requests to every path, so a retry sent anywhere would show up in the comparison
    // below.
    const qsizetype sent = net.server.requests().size();
    // Scrolling near the end normally fetches the next page. After a failure it must send nothing,
    // or a list resting at its end would keep repeating the failing request.
    model.nearEnd();
    // Gives a request sent by mistake the chance to reach the server before the count is compared.
    testsupport::drainEvents();
    EXPECT_EQ(net.server.requests().size(), sent);

    failSecondPage = false;
    // With more pages known, the retry asks for the failed page again and does not start over. A
    // fresh first page would give 1, 2, while post 3 below can only come from "c2".
    model.retryError();
    testsupport::runUntil([&] { return !model.state().loadingMore && !model.state().error; });
    EXPECT_EQ(ids(model), QList<qint64>({ 1, 2, 3 }));
    EXPECT_FALSE(model.state().hasMore);

    EXPECT_TRUE(model.state().unavailableHasMore);
    // False continues from the stored cursor "u2". The repeated 9001 is dropped and 9002 is
    // appended.
    testsupport::runTask(model.readUnavailable(false));
    EXPECT_EQ(goneIds(model), QStringList({ "9001", "9002" }));
    EXPECT_FALSE(model.state().unavailableHasMore);
    // Every list request of a custom group names it.
    for (const RecordedRequest &request : net.server.requests()) {
        // The log holds first pages, next pages and the retried page, so the group must be named
        // on each of them. Other requests, such as the group snapshot, are skipped.
        if (request.path == kDetailBookmarksPath || request.path == kDetailUnavailablePath)
            EXPECT_EQ(request.queryValue(QStringLiteral("group_id")), QStringLiteral("g1")) << request.rawQuery.toStdString();
    }
}

// The fixture's snapshot holds g1 to g3, so "g9" is unknown to it. The list routes still answer
// for "g9", which means a missing group is recognised from the snapshot and not from a failed list
// read.
TEST_F(BookmarkGroupDetailTest, SystemViewsAndAGroupThatIsGone)
{
    BookmarkGroupDetailViewModel all(*container, QStringLiteral("all"));
    BookmarkGroupDetailViewModel gone(*container, QStringLiteral("g9"));
    // A group can be called missing only once a snapshot is there to look it up in, so the wait
    // covers both.
    testsupport::runUntil([&] { return !gone.state().loading && controller()->state().snapshot; });
    EXPECT_EQ(all.title(), QStringLiteral("全部收藏"));
    EXPECT_FALSE(all.isCustom());
    EXPECT_FALSE(all.groupMissing());
    // With no name to show, the title falls back to a general one.
    EXPECT_EQ(gone.title(), QStringLiteral("收藏分组"));
    EXPECT_TRUE(gone.groupMissing());
}

TEST_F(BookmarkGroupDetailTest, AMoveOfAPostNoLongerBookmarkedReadsTheListsInstead)
{
    // Post 2 is on the first page, yet its status says it is no longer bookmarked, so the shown
    // list is out of date.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/2/status"), [](const RecordedRequest &) {
        return FakeResponse::envelope({ { "post_id", "2" }, { "bookmarked", false }, { "group_id", nullptr } });
    });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/1/status"), [](const RecordedRequest &) {
        return FakeResponse::envelope({ { "post_id", "1" }, { "bookmarked", true }, { "group_id", "g1" } });
    });
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    testsupport::runUntil([&] { return !model.state().loading; });
    const auto listReads = [this] {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == kDetailBookmarksPath ? 1 : 0;
        return count;
    };
    const int before = listReads();
    // There is nothing left to move, so no sheet opens. The lists are read again instead, and
    // exactly one more first-page request goes out.
    const BookmarkMoveDecision stale = testsupport::runTask(model.prepareMove(QStringLiteral("2")));
    EXPECT_EQ(stale.kind, BookmarkMoveDecision::Kind::nothing);
    EXPECT_EQ(listReads(), before + 1);
    // Post 1 is still bookmarked, so the sheet opens with the group the status reply named.
    const BookmarkMoveDecision open = testsupport::runTask(model.prepareMove(QStringLiteral("1")));
    EXPECT_EQ(open.kind, BookmarkMoveDecision::Kind::openSheet);
    EXPECT_EQ(open.relation.groupId, QStringLiteral("g1"));
}

TEST_F(BookmarkGroupDetailTest, AMoveRunsOneAtATimeToastsItsFailureAndDropsWhatAnotherAccountGets)
{
    bool refuse = true;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/1/status"), [&refuse](const RecordedRequest &) {
        // The delay keeps the first call open long enough for the second to overlap it.
        if (refuse)
            return FakeResponse::json(429, { { "code", 42901 }, { "message", "操作太频繁，请稍后重试" } }).withDelay(200);
        return FakeResponse::envelope({ { "post_id", "1" }, { "bookmarked", true }, { "group_id", "g1" } }).withDelay(200);
    });
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    testsupport::runUntil([&] { return !model.state().loading; });

    // The task runs up to its first wait as soon as it is called, so the action counts as running
    // before the event loop turns.
    auto first = model.prepareMove(QStringLiteral("1"));
    EXPECT_TRUE(model.actionRunning());
    // The overlapping call is refused with "nothing" and leaves the first one to finish normally.
    EXPECT_EQ(testsupport::runTask(model.prepareMove(QStringLiteral("1"))).kind, BookmarkMoveDecision::Kind::nothing);
    const BookmarkMoveDecision failed = testsupport::runTask(std::move(first));
    EXPECT_EQ(failed.kind, BookmarkMoveDecision::Kind::toast);
    // The toast carries the message from the 429 body, not a general text.
    EXPECT_EQ(failed.message, QStringLiteral("操作太频繁，请稍后重试"));

    // The relation read answers after the account changed: the page is told nothing.
    refuse = false;
    const QString statusPath = QStringLiteral("/api/v1/me/bookmarks/1/status");
    const int statusReads = reads(statusPath);
    auto moving = model.prepareMove(QStringLiteral("1"));
    // The account changes only after the request has reached the server. Its answer takes another
    // 200 ms and therefore arrives under the new session.
    testsupport::runUntil([&] { return reads(statusPath) == statusReads + 1; });
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    // The reply itself is a success that would open the sheet for the old account, so only the
    // account change can turn it into "nothing".
    EXPECT_EQ(testsupport::runTask(std::move(moving)).kind, BookmarkMoveDecision::Kind::nothing);
}

TEST_F(BookmarkGroupDetailTest, AFailedReadKeepsTheListsShownAndAPageOfAnOvertakenReloadNeverJoinsThem)
{
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("g1"));
    testsupport::runUntil([&] { return !model.state().loading && !model.state().unavailableLoading; });
    ASSERT_EQ(ids(model), QList<qint64>({ 1, 2 }));

    // The first read fails: both lists stay as they were, each with its own error, and there is no paging on
    // from the older read.
    net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, FakeResponse::json(500, Json::object()));
    net.server.on(QStringLiteral("GET"), kDetailUnavailablePath, FakeResponse::json(500, Json::object()));
    testsupport::runTask(model.reload());
    testsupport::runUntil([&] { return !model.state().unavailableLoading; });
    // Asserted, not expected, because the next line dereferences the optional.
    ASSERT_TRUE(model.state().error);
    EXPECT_FALSE(model.state().error->isEmpty());
    // A failed first read must be told apart from a failed next page, since the retry does
    // something different for each.
    EXPECT_NE(model.state().error, QStringLiteral("加载更多失败，可重试"));
    // This was true before, with "c2" pending. Keeping it would let the retry continue the older
    // read.
    EXPECT_FALSE(model.state().hasMore);
    EXPECT_EQ(ids(model), QList<qint64>({ 1, 2 }));
    ASSERT_TRUE(model.state().unavailableError);
    EXPECT_EQ(goneIds(model), QStringList({ "9001" }));
    EXPECT_FALSE(model.state().unavailableHasMore);

    // "重试读取收藏" reads again (no more pages are known) and the first page replaces the list.
    net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, [](const RecordedRequest &request) {
        // The delay leaves time to start a reload while this page is on its way.
        if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("c2"))
            return FakeResponse::envelope(postListPage(Json::array({ detailPost(3) }), nullptr, LastPage::NullCursor))
                .withDelay(150);
        return FakeResponse::envelope(postListPage(Json::array({ detailPost(2), detailPost(4) }), "c2"));
    });
    model.retryError();
    testsupport::runUntil([&] { return !model.state().loading; });
    EXPECT_FALSE(model.state().error);
    // Replacing gives 2, 4, whereas appending to the old rows would have given 1, 2, 4.
    EXPECT_EQ(ids(model), QList<qint64>({ 2, 4 }));
    EXPECT_TRUE(model.state().hasMore);

    // A next page still on its way when a reload starts belongs to the older read: it does not reach the list,
    // even when it comes before the new first page.
    const int before = reads(kDetailBookmarksPath);
    fireAndForget(model.loadMore());
    testsupport::runUntil([&] { return reads(kDetailBookmarksPath) == before + 1; });
    // Swapped only after the next-page request came in. That request keeps its delayed answer,
    // while the reload below gets none, so the late page is the only reply that can arrive.
    net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, FakeResponse::never());
    fireAndForget(model.reload());
    // Its answer has been handled once the store holds that page as called off (or, were it taken, its post).
    testsupport::runUntil([&] { return model.posts().lastPageFailed() || model.posts().count() > 2; });
    // Had the late page been taken, the list would be 2, 4, 3.
    EXPECT_EQ(ids(model), QList<qint64>({ 2, 4 }));
    EXPECT_TRUE(model.state().loading);
    // Calling off an overtaken page is not a failure to the user, so no error is shown.
    EXPECT_FALSE(model.state().error);
    EXPECT_FALSE(model.state().hasMore);
}

TEST_F(BookmarkGroupDetailTest, AnotherAccountEmptiesTheListsAtOnceAndReadsThemOnceWithoutTheOldAnswers)
{
    bool secondAccount = false;
    BookmarkGroupDetailViewModel model(*container, QStringLiteral("all"));
    testsupport::runUntil([&] { return !model.state().loading && !model.state().unavailableLoading; });
    ASSERT_EQ(ids(model), QList<qint64>({ 1, 2 }));
    // Gives the account change a selection to clear.
    model.select(QStringLiteral("1"));

    // The answer each account gets is chosen when its request comes in; the old account's comes last.
    net.server.on(QStringLiteral("GET"), kDetailBookmarksPath, [&secondAccount](const RecordedRequest &) {
        if (secondAccount)
            return FakeResponse::envelope(postListPage(Json::array({ detailPost(8) }), nullptr, LastPage::NullCursor))
                .withDelay(100);
        // The old account's answer takes 400 ms against 100 ms for the new one, so it arrives when
        // the new rows are already in place and could overwrite them.
        return FakeResponse::envelope(postListPage(Json::array({ detailPost(7) }), nullptr, LastPage::NullCursor))
            .withDelay(400);
    });
    net.server.on(QStringLiteral("GET"), kDetailUnavailablePath, [&secondAccount](const RecordedRequest &) {
        const Json item = { { "unavailable", true }, { "post_id", secondAccount ? "9008" : "9007" }, { "group_id", nullptr } };
        return FakeResponse::envelope(postListPage(Json::array({ item }), nullptr, LastPage::NullCursor))
            .withDelay(secondAccount ? 100 : 400);
    });
    const int before = reads(kDetailBookmarksPath);
    fireAndForget(model.reload());
    // The old account's request must have come in before the flag flips, or it would be given the
    // new account's answer.
    testsupport::runUntil([&] { return reads(kDetailBookmarksPath) == before + 1; });
    secondAccount = true;
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    // The lists must empty before the new account's reply arrives, so that one account's bookmarks
    // are not shown to another.
    testsupport::runUntil([&] { return model.posts().count() == 0; });
    EXPECT_EQ(model.unavailable().count(), 0);
    EXPECT_FALSE(model.state().selectedPost);
    testsupport::runUntil([&] { return ids(model) == QList<qint64>({ 8 }) && goneIds(model) == QStringList({ "9008" }); });
    // The new rows can be complete while the old answers are still due, so the lists are checked
    // again after everything has settled.
    testsupport::runUntilSettled();
    EXPECT_EQ(ids(model), QList<qint64>({ 8 }));
    EXPECT_EQ(goneIds(model), QStringList({ "9008" }));
    EXPECT_FALSE(model.state().loading);
    // One read for the new account.
    EXPECT_EQ(reads(kDetailBookmarksPath), before + 2);
}

} // namespace
