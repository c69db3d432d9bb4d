/*
 * Runs a ChatGroupCollectionViewModel on the real network repository against a loopback server, so
 * request paths, queries and the reading of replies are exercised along with the model's own
 * rules. The account's side, such as its identity, remarks and refreshed summaries, comes from
 * plain fixture values through the Dependencies callbacks. The tests follow the paging of joined
 * groups, a join with its notice and row removal, an account change during a join, and the search.
 */
#include "viewmodels/messages/chat_group_collection_view_model.h"

#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "async/fire_and_forget.h"
#include "stores/paging/paged_collection.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kMyGroupsPath = QStringLiteral("/api/v1/me/chat-groups");

// One group as the server sends it. The provider id is built from the numeric one, so 100 gives
// @TGS#100, the form that keys the refresh and remark maps.
Json collectionGroup(qint64 id, const char *membership = "active", const char *policy = "open")
{
    return Json { { "id", id }, { "name", "群" + std::to_string(id) }, { "group_status", "active" },
        { "my_status", membership }, { "my_role", "member" }, { "member_count", 3 }, { "join_policy", policy },
        { "provider_group_id", "@TGS#" + std::to_string(id) } };
}

// The holder over a loopback server, with the account's stores stood in for by plain values.
struct CollectionFixture {
    testsupport::NetworkClientFixture network;
    SessionIdentity identity { 1, QStringLiteral("42") };
    QHash<QString, ChatGroupSummary> refreshes;
    QHash<QString, QString> remarks;
    QList<QString> removedRefreshes;
    int tabRefreshes = 0;

    // The callbacks read the fixture's fields when called, so a test can change the identity after
    // the model is built. The fixture must therefore outlive the model, and each test declares it
    // first.
    ChatGroupCollectionViewModel::Dependencies dependencies()
    {
        ChatGroupCollectionViewModel::Dependencies d;
        const std::shared_ptr<ChatGroupRepository> repository
            = std::make_shared<NetworkChatGroupRepository>(network.client());
        // Captured by value, so repeated calls hand out the same repository, which lives as long
        // as the callback.
        d.repository = [repository] { return repository; };
        d.sessionIdentity = [this] { return identity; };
        d.authenticated = [] { return true; };
        d.terminationRaised = [] { return false; };
        d.refreshes = [this] { return refreshes; };
        // Only the id is noted; the refreshes map itself is left as it was.
        d.removeRefresh = [this](const QString &id, const ChatGroupSummary &) { removedRefreshes.append(id); };
        d.remarks = [this] { return remarks; };
        d.requestGroupsTabRefresh = [this] { ++tabRefreshes; };
        return d;
    }
};

TEST(ChatGroupCollectionViewModelTest, TheJoinedListSkipsPagesWithoutActiveGroupsUpToNineRequests)
{
    struct Row {
        const char *name;
        int activeOnPage; // -1: none on any page
        int requests;
        qsizetype rows;
    };
    // Pages count from 0, so an active group on page 2 needs three requests. On page 9 it sits one
    // past the limit: nine requests cover pages 0 to 8, and the result is empty.
    const QList<Row> rows {
        { "active on the first page", 0, 1, 1 },
        { "active on the third page", 2, 3, 1 },
        { "active only on the tenth page", 9, 9, 0 },
        { "none at all", -1, 9, 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CollectionFixture f;
        int requests = 0;
        f.network.server.on(QStringLiteral("GET"), kMyGroupsPath, [&](const RecordedRequest &request) {
            ++requests;
            // The first request has no cursor and counts as page 0; later ones send back the
            // number they were given as the next cursor.
            const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
            Json items = Json::array({ collectionGroup(100 + page, page == row.activeOnPage ? "active" : "left") });
            // Cursors continue up to page 20, so the stop after nine requests is the model's limit
            // and not the end of the list.
            return FakeResponse::envelope(
                cursorPage(items, page < 20 ? Json(std::to_string(page + 1)) : Json(nullptr)));
        });
        // Group 100 is on page 0 alone. Its refresh is dropped when the fetch ends there and is
        // kept when the fetch goes on to later pages.
        f.refreshes.insert(QStringLiteral("@TGS#100"), ChatGroupSummary {});
        ChatGroupCollectionViewModel holder(ChatGroupCollectionScope::joined, f.dependencies());
        const CursorPage<ChatGroupSummary> page = testsupport::runTask(holder.fetchActiveGroups(std::nullopt));
        EXPECT_EQ(requests, row.requests);
        EXPECT_EQ(page.items.size(), row.rows);
        // Every request asks for active groups, 50 at a time.
        EXPECT_EQ(f.network.server.requests().last().queryValue(QStringLiteral("status")), QStringLiteral("active"));
        EXPECT_EQ(f.network.server.requests().last().queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        // A refreshed summary of a group on the last page fetched is dropped.
        EXPECT_EQ(f.removedRefreshes.contains(QStringLiteral("@TGS#100")), row.requests == 1);
    }
}

// An active or a pending answer both remove the row, but only the active one asks for a refresh of
// the groups tab. A rejection and an HTTP 500 keep the row and differ in their text.
TEST(ChatGroupCollectionViewModelTest, AJoinRemovesTheRowOrSaysWhyNot)
{
    struct Row {
        const char *name;
        FakeResponse reply;
        bool removed;
        int tabRefreshes;
        QString toast;
        bool success;
    };
    const QList<Row> rows {
        { "active", FakeResponse::envelope(Json { { "membership_status", "active" } }), true, 1,
            ChatGroupCollectionViewModel::kJoinActive, true },
        { "pending", FakeResponse::envelope(Json { { "membership_status", "pending" } }), true, 0,
            ChatGroupCollectionViewModel::kJoinPending, true },
        { "rejected", FakeResponse::envelope(Json { { "membership_status", "rejected" } }), false, 0,
            ChatGroupCollectionViewModel::kJoinRefused, false },
        { "server error", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }), false, 0,
            ChatGroupCollectionViewModel::kJoinFailed, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CollectionFixture f;
        f.network.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/recommendations"),
            FakeResponse::envelope(cursorPage(Json::array({ collectionGroup(7, "none") }))));
        f.network.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership"), row.reply);
        ChatGroupCollectionViewModel holder(ChatGroupCollectionScope::recommended, f.dependencies());
        // Asking for the collection is enough to start its first load, which is waited for so that
        // there is a row to remove.
        const std::shared_ptr<PagedCollection> collection = holder.collection();
        testsupport::runUntil([&] { return !collection->state().loading; });
        ASSERT_EQ(collection->state().items.size(), 1);
        QList<QPair<QString, bool>> notices;
        QObject::connect(&holder, &ChatGroupCollectionViewModel::notice,
            [&](const QString &message, bool success) { notices.append({ message, success }); });
        // A second tap while the first join runs does nothing.
        fireAndForget(holder.join(7));
        // The first call has already marked group 7 as joining, before its request is answered, so
        // this one ends without sending anything.
        fireAndForget(holder.join(7));
        testsupport::runUntil([&] { return !notices.isEmpty(); });
        EXPECT_EQ(notices, (QList<QPair<QString, bool>> { { row.toast, row.success } }));
        EXPECT_EQ(collection->state().items.isEmpty(), row.removed);
        EXPECT_EQ(f.tabRefreshes, row.tabRefreshes);
        qsizetype puts = 0;
        // Adds 1 for each PUT, as the comparison converts to 0 or 1; the GET of the list is not
        // counted.
        for (const RecordedRequest &request : f.network.server.requests())
            puts += request.method == QLatin1String("PUT");
        EXPECT_EQ(puts, 1);
        // The busy mark is cleared after each of the four outcomes, failures included.
        EXPECT_TRUE(holder.joining().isEmpty());
    }
}

// A join belongs to the identity it began under. Even an answer of active, which would otherwise
// remove the row and refresh the tab, changes nothing once the account is another.
TEST(ChatGroupCollectionViewModelTest, AJoinAnsweredAfterTheAccountChangedShowsNothing)
{
    CollectionFixture f;
    f.network.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/recommendations"),
        FakeResponse::envelope(cursorPage(Json::array({ collectionGroup(7, "none") }))));
    bool answered = false;
    f.network.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat-groups/7/membership"),
        [&](const RecordedRequest &) {
            // Set when the request arrives, while the reply is still held back for 100 ms; the
            // account is changed in that gap.
            answered = true;
            return FakeResponse::envelope(Json { { "membership_status", "active" } }).withDelay(100);
        });
    ChatGroupCollectionViewModel holder(ChatGroupCollectionScope::recommended, f.dependencies());
    const std::shared_ptr<PagedCollection> collection = holder.collection();
    testsupport::runUntil([&] { return !collection->state().loading; });
    int notices = 0;
    QObject::connect(&holder, &ChatGroupCollectionViewModel::notice, [&](const QString &, bool) { ++notices; });
    bool done = false;
    // The coroutine reaches its captures through the closure, so the lambda is a named local that
    // lives until done is set, not a temporary.
    const auto joining = [&]() -> QCoro::Task<void> {
        co_await holder.join(7);
        done = true;
    };
    fireAndForget(joining());
    EXPECT_EQ(holder.joining(), QSet<qint64> { 7 });
    testsupport::runUntil([&] { return answered; });
    f.identity = SessionIdentity { 2, QStringLiteral("43") };
    // Returns true because the identity differs from the one held so far, and empties the busy set
    // at once without waiting for the running join.
    EXPECT_TRUE(holder.syncSessionIdentity());
    EXPECT_TRUE(holder.joining().isEmpty()) << "the other account's join shows no busy row";
    testsupport::runUntil([&] { return done; });
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(f.tabRefreshes, 0);
    // The row stays although the server answered active.
    EXPECT_EQ(collection->state().items.size(), 1);
}

TEST(ChatGroupCollectionViewModelTest, TheSearchMatchesARemarkOrTheNameOfLoadedRows)
{
    CollectionFixture f;
    f.remarks.insert(QStringLiteral("@TGS#1"), QStringLiteral("周末 Hiking"));
    ChatGroupSummary group;
    group.id = 1;
    group.name = QStringLiteral("摄影交流群");
    // The remark is stored under the id without spaces, so the matches below also show that the id
    // is trimmed for the lookup.
    group.providerGroupId = QStringLiteral(" @TGS#1 ");
    ChatGroupCollectionViewModel joined(ChatGroupCollectionScope::joined, f.dependencies());
    // A blank query matches. Other queries are trimmed and compared without regard to case, so "
    // hiking " finds 周末 Hiking, and 摄影 still finds the name although a remark exists.
    EXPECT_TRUE(joined.matches(group, QStringLiteral("  ")));
    EXPECT_TRUE(joined.matches(group, QStringLiteral(" hiking ")));
    EXPECT_TRUE(joined.matches(group, QStringLiteral("摄影")));
    EXPECT_FALSE(joined.matches(group, QStringLiteral("读书")));
    EXPECT_EQ(joined.remarkOf(group), QStringLiteral("周末 Hiking"));
    // The recommended rows show the name, though the search still finds the remark.
    ChatGroupCollectionViewModel recommended(ChatGroupCollectionScope::recommended, f.dependencies());
    EXPECT_TRUE(recommended.matches(group, QStringLiteral("hiking")));
    EXPECT_EQ(recommended.remarkOf(group), std::nullopt);
}

} // namespace
