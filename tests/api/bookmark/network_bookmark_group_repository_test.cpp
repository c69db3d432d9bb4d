/*
 * Runs the bookmark group repository against a fake server and checks both directions: the method,
 * path, query and body it sends, and the value or failure it makes of the reply. A test registers
 * its replies first, then runs the returned task to its end and inspects the recorded requests.
 * Bad replies surface as invalidResponse, with one message for broken rules and non-boolean flags
 * and another for a management_notice or next_cursor of the wrong type. Requests pile up on the
 * fixture's server during a test, so a count depends on where it is taken.
 */
#include "api/bookmark/network_bookmark_group_repository.h"

#include "api/bookmark/bookmark_group_command.h"
#include "api/bookmark/bookmark_group_operation.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "api/bookmark/bookmark_relation.h"
#include "api/bookmark/bookmark_snapshot_json.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/feed/feed_post.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

class NetworkBookmarkGroupRepositoryTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    NetworkBookmarkGroupRepository repository { net.client() };

    // The count covers the whole test so far, so call this before a second request goes out. It
    // uses EXPECT because GoogleTest's fatal ASSERT macros can't be used in a function that
    // returns a value.
    const RecordedRequest &onlyRequest()
    {
        EXPECT_EQ(net.server.requests().size(), 1);
        return net.server.requests().back();
    }
};

TEST_F(NetworkBookmarkGroupRepositoryTest, ListsGroupsAndMapsBrokenSnapshotsToInvalidResponses)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmark-groups"),
        FakeResponse::envelope(testsupport::bookmarkSnapshotJson(2, true, 5)));
    const BookmarkGroupsSnapshot snapshot = testsupport::runTask(repository.listGroups());
    EXPECT_EQ(snapshot.revision, 5);
    EXPECT_EQ(snapshot.groups.size(), 2);
    EXPECT_EQ(onlyRequest().rawQuery, QString());

    Json broken = testsupport::bookmarkSnapshotJson(2);
    // Two groups are listed, so a total of 1 contradicts the list although the field itself is
    // still a number.
    broken["total_count"] = 1;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmark-groups"), FakeResponse::envelope(broken));
    EXPECT_EQ(testsupport::apiFailureOf(ApiExceptionType::invalidResponse, repository.listGroups()),
        QStringLiteral("服务器返回数据格式异常"));
    Json wrongType = testsupport::bookmarkSnapshotJson(2);
    // Null is accepted here, as the first reply shows; an array is not, and it yields the type
    // message rather than the format one.
    wrongType["management_notice"] = Json::array();
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmark-groups"), FakeResponse::envelope(wrongType));
    EXPECT_EQ(testsupport::apiFailureOf(ApiExceptionType::invalidResponse, repository.listGroups()),
        QStringLiteral("服务器返回数据类型异常"));
}

// The operation id and the expected revision belong to the command itself, so neither the
// idempotency nor the precondition header may repeat them.
TEST_F(NetworkBookmarkGroupRepositoryTest, SendsTheCommandBodyAsItIsWithoutIdempotencyHeaders)
{
    // The reply embeds a whole snapshot at revision 3, one past the revision 2 the command
    // expects, so the result can't be mistaken for an echo of the request.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/bookmark-groups/commands"),
        FakeResponse::envelope({ { "operation_id", "op-1" }, { "kind", "move_bookmark" }, { "state", "succeeded" },
            { "result", testsupport::bookmarkSnapshotJson(1, true, 3) }, { "error_symbol", nullptr } }));
    BookmarkGroupCommand command;
    command.operationId = QStringLiteral("op-1");
    command.expectedRevision = 2;
    command.kind = QStringLiteral("move_bookmark");
    command.postId = QStringLiteral("p/1");
    const BookmarkGroupOperation operation = testsupport::runTask(repository.execute(command));
    EXPECT_EQ(operation.state, BookmarkOperationState::succeeded);
    ASSERT_TRUE(operation.result);
    EXPECT_EQ(operation.result->revision, 3);

    const RecordedRequest &request = onlyRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    // Comparing with the command's own dump proves that the repository adds and drops nothing; it
    // does not check which fields toJson picks.
    EXPECT_EQ(QString::fromUtf8(request.body), QString::fromStdString(command.toJson().dump()));
    EXPECT_FALSE(request.hasHeader("Idempotency-Key"));
    EXPECT_FALSE(request.hasHeader("If-Match"));
}

TEST_F(NetworkBookmarkGroupRepositoryTest, EncodesIdsAsOnePathSegment)
{
    // Prefix routes answer whatever follows, so a badly encoded id still gets a reply and shows up
    // in the path comparison below.
    net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/operations/"),
        testsupport::always(FakeResponse::envelope({ { "operation_id", "a/b" }, { "state", "not_found" } })));
    net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/"),
        testsupport::always(FakeResponse::envelope({ { "post_id", "12/3 4" }, { "bookmarked", true }, { "group_id", "g1" } })));
    net.server.onPrefix(QStringLiteral("DELETE"), QStringLiteral("/api/v1/posts/"),
        testsupport::always(FakeResponse::envelope({ { "is_bookmarked", false } })));

    EXPECT_EQ(testsupport::runTask(repository.readOperation(QStringLiteral("a/b"))).state, BookmarkOperationState::notFound);
    const BookmarkRelation relation = testsupport::runTask(repository.readBookmark(QStringLiteral("12/3 4")));
    EXPECT_EQ(relation.groupId, QStringLiteral("g1"));
    // The sense flips: is_bookmarked false in the reply becomes true here, meaning the bookmark is
    // gone.
    EXPECT_TRUE(testsupport::runTask(repository.unfavorite(QStringLiteral("9?x"))));

    const QList<RecordedRequest> &requests = net.server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/v1/membership/operations/a%2Fb"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/api/v1/me/bookmarks/12%2F3%204/status"));
    EXPECT_EQ(requests[2].method, QStringLiteral("DELETE"));
    // A raw question mark would end the path at 9 and turn x into a query, hence the check for an
    // empty query as well.
    EXPECT_EQ(requests[2].path, QStringLiteral("/api/v1/posts/9%3Fx/bookmark"));
    EXPECT_EQ(requests[2].rawQuery, QString());
}

TEST_F(NetworkBookmarkGroupRepositoryTest, RefusesNonBooleanFlags)
{
    // Both flags look convertible, the number 1 here and the text false below, yet they must fail
    // instead of being read as booleans.
    net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/"),
        testsupport::always(FakeResponse::envelope({ { "post_id", "1" }, { "bookmarked", 1 } })));
    net.server.onPrefix(QStringLiteral("DELETE"), QStringLiteral("/api/v1/posts/"),
        testsupport::always(FakeResponse::envelope({ { "is_bookmarked", "false" } })));
    EXPECT_EQ(
        testsupport::apiFailureOf(ApiExceptionType::invalidResponse, repository.readBookmark(QStringLiteral("1"))),
        QStringLiteral("服务器返回数据格式异常"));
    EXPECT_EQ(testsupport::apiFailureOf(ApiExceptionType::invalidResponse, repository.unfavorite(QStringLiteral("1"))),
        QStringLiteral("服务器返回数据格式异常"));
}

TEST_F(NetworkBookmarkGroupRepositoryTest, ListsBookmarksByGroupWithTheQueryInOrder)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks"),
        FakeResponse::envelope({ { "items", Json::array({ { { "id", 7 }, { "title", "春日" } } }) },
            { "next_cursor", "c2" }, { "has_more", true }, { "comment_presentation", "v2" } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/unavailable"),
        FakeResponse::envelope({ { "items", Json::array({ { { "unavailable", true }, { "post_id", "8" }, { "group_id", nullptr } } }) },
            { "next_cursor", nullptr }, { "has_more", false } }));

    // The group all means no filter: group_id is left out of the query, while ungrouped and g1 are
    // sent as they are.
    const CursorPage<FeedPost> all = testsupport::runTask(repository.listBookmarks(std::nullopt, QStringLiteral("all")));
    ASSERT_EQ(all.items.size(), 1);
    EXPECT_EQ(all.items.front().id, 7);
    EXPECT_EQ(all.nextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(all.hasMore);
    (void)testsupport::runTask(repository.listBookmarks(QStringLiteral("c 2"), QStringLiteral("ungrouped")));
    const CursorPage<UnavailableBookmark> gone
        = testsupport::runTask(repository.listUnavailable(std::nullopt, QStringLiteral("g1")));
    ASSERT_EQ(gone.items.size(), 1);
    EXPECT_EQ(gone.items.front().postId, QStringLiteral("8"));
    EXPECT_FALSE(gone.hasMore);

    const QList<RecordedRequest> &requests = net.server.requests();
    ASSERT_EQ(requests.size(), 3);
    // The client's comment presentation rule adds its own value to every bookmark list read.
    EXPECT_EQ(requests[0].rawQuery, QStringLiteral("limit=20&comment_presentation=v2"));
    // These are decoded pairs, so the blank in the cursor appears as itself; comparing the list
    // also fixes the order, with the cursor after the group.
    EXPECT_EQ(requests[1].query, (QList<QPair<QString, QString>> { { "limit", "20" }, { "group_id", "ungrouped" },
                                     { "cursor", "c 2" }, { "comment_presentation", "v2" } }));
    // The unavailable list does not get the comment_presentation value.
    EXPECT_EQ(requests[2].query, (QList<QPair<QString, QString>> { { "limit", "20" }, { "group_id", "g1" } }));
}

TEST_F(NetworkBookmarkGroupRepositoryTest, RefusesPagesThatBreakTheCursorRules)
{
    // When has_more is true the cursor must hold text, so the first two cases fail with an empty
    // and a null one. The rest have has_more as a number, a cursor as a number, no items at all,
    // and an item whose unavailable flag is false.
    const std::vector<std::pair<Json, QString>> cases = {
        { { { "items", Json::array() }, { "has_more", true }, { "next_cursor", "" } }, QStringLiteral("服务器返回数据格式异常") },
        { { { "items", Json::array() }, { "has_more", true }, { "next_cursor", nullptr } }, QStringLiteral("服务器返回数据格式异常") },
        { { { "items", Json::array() }, { "has_more", 1 }, { "next_cursor", nullptr } }, QStringLiteral("服务器返回数据格式异常") },
        { { { "items", Json::array() }, { "has_more", false }, { "next_cursor", 3 } }, QStringLiteral("服务器返回数据类型异常") },
        { { { "has_more", false } }, QStringLiteral("服务器返回数据格式异常") },
        { { { "items", Json::array({ { { "unavailable", false }, { "post_id", "8" } } }) }, { "has_more", false } },
            QStringLiteral("服务器返回数据格式异常") },
    };
    int index = 0;
    for (const auto &[data, message] : cases) {
        SCOPED_TRACE(index++);
        // Registering the route again replaces the reply of the previous case.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/unavailable"), FakeResponse::envelope(data));
        EXPECT_EQ(testsupport::apiFailureOf(ApiExceptionType::invalidResponse,
                      repository.listUnavailable(std::nullopt, QStringLiteral("all"))),
            message);
    }
}

} // namespace
