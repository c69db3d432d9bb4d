/*
 * Checks how the list of possible new owners is paged from a fake server. Each test serves the
 * member pages, calls start() for the first one, waits until loading ends and then calls load()
 * for the next. The requests the server recorded show which cursor and filter were sent.
 */
#include "viewmodels/messages/group_owner_selection_view_model.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

namespace {

using namespace groupscreens;

TEST(GroupOwnerSelectionTest, TheOwnerIsNeverOfferedAndARepeatedCursorEndsTheList)
{
    ChatGroupScreenFixture f;
    // The handler picks the page by the cursor: none gives the first page, any other the second.
    f.serveMembers(7, [](const RecordedRequest &request) {
        const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
        if (!cursor)
            return cursorPage(Json::array({ memberRow(42, "陈一舟", "owner"), memberRow(10, "阿青", "admin") }), "c1");
        // The second page repeats 阿青, lists the owner again and hands back the cursor it was asked with.
        return cursorPage(
            Json::array({ memberRow(10, "阿青", "admin"), memberRow(9, "群主", "owner"), memberRow(11, "小满") }),
            "c1");
    });
    GroupOwnerSelectionViewModel model(f.container, 7, f.screenClock);
    model.start();
    testsupport::runUntil([&] { return !model.state().loading; });
    EXPECT_TRUE(model.state().hasMore);
    testsupport::runTask(model.load());
    QList<qint64> ids;
    for (const ChatGroupMember &member : model.state().members)
        ids.append(member.userId);
    // Five rows were served, but the owner rows 42 and 9 are left out and member 10 is kept once.
    EXPECT_EQ(ids, (QList<qint64> { 10, 11 }));
    // The second page returned "c1", the cursor it was asked with, which ends the list without
    // counting as a failure.
    EXPECT_FALSE(model.state().hasMore);
    EXPECT_FALSE(model.state().failed);
    for (const RecordedRequest &request :
        f.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members")))
        EXPECT_EQ(request.queryValue(QStringLiteral("status")), QStringLiteral("active"));
}

TEST(GroupOwnerSelectionTest, AFailedPageKeepsTheListAndAsksForTheSameCursorAgain)
{
    ChatGroupScreenFixture f;
    bool failing = false;
    f.server.on(
        QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members"), [&](const RecordedRequest &request) {
            // Only pages with a cursor can fail, so the first page loads either way.
            if (request.queryValue(QStringLiteral("cursor")) && failing)
                return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
            if (request.queryValue(QStringLiteral("cursor")))
                return FakeResponse::envelope(cursorPage(Json::array({ memberRow(11, "小满") }), LastPage::NoCursor));
            return FakeResponse::envelope(cursorPage(Json::array({ memberRow(10, "阿青", "admin") }), "c1"));
        });
    GroupOwnerSelectionViewModel model(f.container, 7, f.screenClock);
    model.start();
    testsupport::runUntil([&] { return !model.state().loading; });
    failing = true;
    testsupport::runTask(model.load());
    EXPECT_TRUE(model.state().failed);
    // The member of the first page stays after the error.
    EXPECT_EQ(model.state().members.size(), 1);
    failing = false;
    testsupport::runTask(model.load());
    EXPECT_EQ(model.state().members.size(), 2);
    const auto asked = f.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members"));
    // Request 0 is the first page, 1 the failed one and 2 the repeat, which must use the same
    // cursor.
    EXPECT_EQ(asked.at(1).queryValue(QStringLiteral("cursor")), asked.at(2).queryValue(QStringLiteral("cursor")));
}

} // namespace
