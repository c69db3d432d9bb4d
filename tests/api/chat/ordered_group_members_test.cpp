/*
 * Checks that fetchOrderedGroupMembers reads a group's members role by role and joins the results
 * into pages that a caller can continue with a cursor. A loopback server answers a real
 * NetworkChatGroupRepository by role and cursor, so the tests see both the joined items and the
 * requests behind them. One test follows the cursors to the last page; the other feeds bad
 * cursors, a scope that ends and a server that repeats its cursor, and expects an exception each
 * time.
 */
#include "api/chat/ordered_group_members.h"

#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// A group of 1 owner, 2 admins and 120 members, served 50 a page with numeric cursors.
struct OrderedMembersFixture : testsupport::NetworkClientFixture {
    OrderedMembersFixture()
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/4/members"),
            [this](const RecordedRequest &request) { return page(request); });
    }

    // Answers from the role and cursor of the request alone. A role other than owner or admin
    // counts as member, and a missing cursor starts at 0.
    FakeResponse page(const RecordedRequest &request)
    {
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        const int count = role == QLatin1String("owner") ? 1 : role == QLatin1String("admin") ? 2 : 120;
        const int start = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        Json items = Json::array();
        for (int i = start; i < qMin(count, start + 50); ++i)
            items.push_back(Json { { "user_id", i + 1 }, { "role", role.toStdString() } });
        if (role == QLatin1String("admin"))
            items.push_back(Json { { "user_id", 999 }, { "role", "member" } }); // another role's row is dropped
        // For members, start 50 gives 100 < 120 and so another page; start 100 gives 150, which
        // ends the list with a null cursor.
        const bool more = start + 50 < count;
        return FakeResponse::envelope(Json { { "items", items }, { "has_more", more },
            { "next_cursor", more ? Json(std::to_string(start + 50)) : Json(nullptr) } });
    }

    std::shared_ptr<ChatGroupRepository> repository = std::make_shared<NetworkChatGroupRepository>(client());

    // Must run while repository still exists; the base destructor's own call comes after the
    // members of this struct are gone.
    ~OrderedMembersFixture() { endRequests(); }
};

TEST(OrderedGroupMembersTest, WalksTheRolesInOrderWithAnOpaqueCursor)
{
    OrderedMembersFixture f;
    const auto always = [] { return true; };
    CursorPage<ChatGroupMember> page = testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always));
    // 1 owner, 2 admins and the first 50 members. The stray row 999 on the admin page would make
    // it 54.
    EXPECT_EQ(page.items.size(), 53);
    EXPECT_EQ(page.items[0].role, QStringLiteral("owner"));
    EXPECT_EQ(page.items[2].role, QStringLiteral("admin"));
    EXPECT_TRUE(page.hasMore);
    // The cursor pairs the index of the role being read, 2 for member, with the server's own
    // cursor inside that role.
    EXPECT_EQ(page.nextCursor, QStringLiteral(R"([2,"50"])"));

    OrderedGroupMemberQuery query;
    query.cursor = page.nextCursor;
    page = testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query));
    EXPECT_EQ(page.items.size(), 50);
    EXPECT_TRUE(page.hasMore);
    query.cursor = page.nextCursor;
    page = testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query));
    EXPECT_EQ(page.items.size(), 20);
    EXPECT_FALSE(page.hasMore);
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("role=owner&status=active&limit=50"));
}

TEST(OrderedGroupMembersTest, RefusesForeignCursorsStuckPagesAndEndedScopes)
{
    OrderedMembersFixture f;
    const auto always = [] { return true; };
    OrderedGroupMemberQuery query;
    // The roles have indexes 0 to 2, so 3 points past the last one.
    query.cursor = QStringLiteral("[3,null]");
    EXPECT_THROW((void)testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query)), std::logic_error);
    query.cursor = QStringLiteral("not json");
    EXPECT_THROW((void)testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query)), JsonFormatError);
    query.cursor = QStringLiteral(R"({"a":1})");
    EXPECT_THROW((void)testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query)), JsonFormatError);
    EXPECT_TRUE(f.server.requests().isEmpty());

    int calls = 0;
    // True on the first call and false on the second, so the scope ends after one request has gone
    // out.
    const auto endsAfterRequest = [&calls] { return ++calls < 2; };
    EXPECT_THROW(
        (void)testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, endsAfterRequest)), std::logic_error);
    EXPECT_EQ(f.server.requests().size(), 1);

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/4/members"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", true }, { "next_cursor", "c" } }));
    query.role = QStringLiteral("member");
    // With one role asked for, its index is 0. The server answers with the same cursor c that it
    // was sent, so following it would never end.
    query.cursor = QStringLiteral(R"([0,"c"])");
    try {
        (void)testsupport::runTask(fetchOrderedGroupMembers(f.repository, 4, always, query));
        ADD_FAILURE() << "a stuck cursor was followed";
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "Invalid member cursor");
    }
}

} // namespace
