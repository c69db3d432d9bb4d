/*
 * Checks how the mention candidate repository builds its request and decodes the page that comes
 * back. A fixture supplies a fake server and a client that talks to it; a test registers the
 * answer, runs the repository's task to completion, and then inspects either the recorded request
 * or the decoded page. The paths are written out in full, so the group id has to land in the
 * middle segment.
 */
#include "api/chat/network_chat_group_mention_repository.h"

#include "api/chat/group_companion_repository_providers.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

TEST(NetworkChatGroupMentionRepositoryTest, SendsTrimmedNonBlankQueryInOrderWithLimit20)
{
    testsupport::NetworkClientFixture f;
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
        testsupport::always(FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } })));
    NetworkChatGroupMentionRepository repository(f.client());

    struct Row {
        std::optional<QString> keyword;
        std::optional<QString> cursor;
        QString rawQuery;
    };
    // Trimming comes first, and whatever is then blank is left out like an absent value: the row
    // with three spaces and one space sends just limit=20, while " ab " and " c1 " send
    // keyword=ab&cursor=c1&limit=20. Comparing the raw string pins the parameter order too.
    const QList<Row> rows {
        { std::nullopt, std::nullopt, QStringLiteral("limit=20") },
        { QStringLiteral("   "), QStringLiteral(" "), QStringLiteral("limit=20") },
        { QStringLiteral(" ab "), QStringLiteral(" c1 "), QStringLiteral("keyword=ab&cursor=c1&limit=20") },
        { std::nullopt, QStringLiteral("c2"), QStringLiteral("cursor=c2&limit=20") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rawQuery.toStdString());
        ChatGroupMentionQuery query;
        query.keyword = row.keyword;
        query.cursor = row.cursor;
        (void)testsupport::runTask(repository.fetchCandidates(42, query));
        // The rows share one server and its requests pile up, so the request of this row is the
        // last one.
        const auto &request = f.server.requests().last();
        EXPECT_EQ(request.path, QStringLiteral("/api/v1/chat-groups/42/mention-candidates"));
        EXPECT_EQ(request.rawQuery, row.rawQuery);
    }
}

TEST(NetworkChatGroupMentionRepositoryTest, DecodesTheMemberPage)
{
    testsupport::NetworkClientFixture f;
    // The bare "x" is not an object and is skipped without failing the page, which is why two
    // entries decode to one item.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/3/mention-candidates"),
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "user_id", 7 }, { "nickname", "小明" },
                                                            { "im_user_id", "u7" }, { "role", "admin" } },
                                              "x" }) },
            { "has_more", true }, { "next_cursor", "n2" } }));
    NetworkChatGroupMentionRepository network(f.client());
    ChatGroupMentionRepository &repository = network; // the defaults are the interface's
    const CursorPage<ChatGroupMember> page = testsupport::runTask(repository.fetchCandidates(3));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].userId, 7);
    EXPECT_EQ(page.items[0].imUserId, QStringLiteral("u7"));
    EXPECT_EQ(page.items[0].role, QStringLiteral("admin"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));
}

} // namespace
