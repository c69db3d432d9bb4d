/*
 * Runs the social notification sync against scripted pages, with every hook replaced by a
 * recorder. A trigger asks fetchPage for what follows the cursor, decodes the answer, and then
 * reports through the refresh, notify and summary hooks before the test inspects the lists and the
 * cursor. The first cycle of a script sets the starting position, so tests about alerts or cursor
 * moves run one before the pages they care about. The last test leaves the sync aside and checks
 * decoding and routes directly.
 */
#include "services/desktop/desktop_social_notification_sync.h"

#include "support/cursor_page.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

Json event(qint64 sequence, const char *type, const char *destination, bool notify = true)
{
    // The sequence is written as decimal text, and no group_id is set; a test that needs one adds
    // it to the returned object.
    Json item = Json::object();
    item["sequence"] = std::to_string(sequence);
    item["event_type"] = type;
    item["destination"] = destination;
    item["notify"] = notify;
    return item;
}

Json pageOf(std::vector<Json> items, qint64 next, bool more = false)
{
    Json list = Json::array();
    for (Json &item : items)
        list.push_back(std::move(item));
    // The next argument is the position the page hands on as the new cursor, independent of the
    // sequences of its items, which lets tests build pages whose two disagree.
    return testsupport::cursorPage(std::move(list), std::to_string(next), more);
}

// A scripted stream: each fetch answers the next page of the script, or the stream's position when it ran out.
struct SocialScript {
    QList<Json> pages;
    QList<std::optional<QString>> asked;
    QList<DesktopSocialEvent> refreshed;
    QList<DesktopSocialEvent> notified;
    int summaries = 0;
    bool current = true;
    // Declared last so that it is destroyed first, while the lists its hooks write to still exist.
    std::unique_ptr<DesktopSocialNotificationSync> sync;

    SocialScript()
    {
        // The hooks capture this, so a script has to stay at the address where it was built; a
        // moved one would leave them writing to the old object.
        DesktopSocialNotificationSync::Hooks hooks;
        hooks.current = [this] { return current; };
        hooks.fetchPage = [this](std::optional<QString> after, CancelTokenPtr) -> QCoro::Task<DesktopSocialPage> {
            asked.append(after);
            // With the script used up, a fetch after "4" gets an empty page whose next position is
            // 4 again and which announces no further page; a fetch without a cursor gets 0.
            const Json page = pages.isEmpty() ? pageOf({}, after ? after->toLongLong() : 0) : pages.takeFirst();
            co_return DesktopSocialPage::decode(page);
        };
        hooks.refresh = [this](const DesktopSocialEvent &e) { refreshed.append(e); };
        hooks.notify = [this](DesktopSocialEvent e) -> QCoro::Task<void> {
            notified.append(std::move(e));
            co_return;
        };
        hooks.refreshSummary = [this]() -> QCoro::Task<void> {
            ++summaries;
            co_return;
        };
        sync = std::make_unique<DesktopSocialNotificationSync>(std::move(hooks));
    }
    void cycle() { testsupport::runTask(sync->trigger()); }
};

TEST(DesktopSocialNotificationSyncTest, TheFirstCycleOnlyLearnsThePositionAndLaterOnesAlertOncePerCategory)
{
    SocialScript s;
    // Event 4 asks for an alert, yet it is older than the sync itself, so only its position is
    // taken over.
    s.pages = { pageOf({ event(4, "friend.request", "friend_requests") }, 4) };
    s.cycle();
    EXPECT_EQ(s.sync->cursor(), QStringLiteral("4"));
    EXPECT_TRUE(s.refreshed.isEmpty());
    EXPECT_TRUE(s.notified.isEmpty());
    EXPECT_EQ(s.summaries, 1) << "the badges refresh from the first cycle on";

    // Friend events are 5, 7 and 9, group events 6 and 8. Event 9 is silent, so 7 stays the latest
    // friend alert and 8 is the group one. The five events name four destinations, because 5 and 7
    // share friend_requests and are refreshed once, with the later event.
    s.pages = { pageOf({ event(5, "friend.request", "friend_requests"), event(6, "group.invitation", "group_invitations"),
                           event(7, "friend.request", "friend_requests"), event(8, "group.admin", "group_notices"),
                           event(9, "friend.accepted", "friend_requests_outgoing", false) },
        9) };
    s.cycle();
    EXPECT_EQ(s.asked.last(), QStringLiteral("4"));
    ASSERT_EQ(s.notified.size(), 2);
    EXPECT_EQ(s.notified.at(0).sequence, QStringLiteral("7")) << "the latest friend event";
    EXPECT_EQ(s.notified.at(1).sequence, QStringLiteral("8")) << "the latest group event";
    ASSERT_EQ(s.refreshed.size(), 4) << "every distinct target, the silent one included";
    EXPECT_EQ(s.refreshed.at(0).sequence, QStringLiteral("7"));
    EXPECT_EQ(s.sync->cursor(), QStringLiteral("9"));

    // A sync that is no longer current raises nothing.
    s.current = false;
    s.pages = { pageOf({ event(10, "friend.request", "friend_requests") }, 10) };
    s.cycle();
    EXPECT_EQ(s.notified.size(), 2);
}

TEST(DesktopSocialNotificationSyncTest, CursorsThatGoBackStandStillOrMissTheirEventsLeaveTheCursor)
{
    SocialScript s;
    s.pages = { pageOf({}, 7) };
    s.cycle();
    // With the cursor at 7: a page that goes back to 5, one that promises more without moving on,
    // one whose event 7 is not after the cursor, and one whose event 9 lies beyond its own end, 8.
    // Each is refused whole, so the next row starts from 7 again.
    const std::vector<Json> anomalies {
        pageOf({}, 5),
        pageOf({}, 7, true),
        pageOf({ event(7, "friend.request", "friend_requests") }, 8),
        pageOf({ event(9, "friend.request", "friend_requests") }, 8),
    };
    for (const Json &page : anomalies) {
        s.pages = { page };
        s.cycle();
        EXPECT_EQ(s.sync->cursor(), QStringLiteral("7")) << page.dump();
    }
    EXPECT_TRUE(s.notified.isEmpty());
    EXPECT_TRUE(s.refreshed.isEmpty());

    // Sequences of any length compare as numbers.
    s.pages = { pageOf({ event(7000000000000, "group.approved", "group_detail") }, 7000000000000) };
    // The value is past the 32-bit range, and accepting it also shows that the refused pages did
    // not leave the sync stuck.
    s.cycle();
    EXPECT_EQ(s.sync->cursor(), QStringLiteral("7000000000000"));
    EXPECT_EQ(s.notified.size(), 1);
}

TEST(DesktopSocialNotificationSyncTest, ACycleReadsAtMostFourPagesAndTheNextGoesOn)
{
    SocialScript s;
    s.pages = { pageOf({}, 10) };
    s.cycle();
    // Five pages, each announcing another. The first cycle takes 11 to 14 and merges them into one
    // alert for 14; page 15 waits in the script.
    for (qint64 i = 11; i <= 15; ++i)
        s.pages.append(pageOf({ event(i, "friend.request", "friend_requests") }, i, true));
    s.cycle();
    EXPECT_EQ(s.sync->cursor(), QStringLiteral("14"));
    ASSERT_EQ(s.notified.size(), 1);
    EXPECT_EQ(s.notified.constFirst().sequence, QStringLiteral("14"));
    // Page 15 also announces more, and a further fetch then finds the script empty and gets the
    // same position back with nothing to follow.
    s.cycle();
    EXPECT_EQ(s.sync->cursor(), QStringLiteral("15"));
}

TEST(DesktopSocialNotificationSyncTest, EventsAndRoutesFollowTheirTables)
{
    // An unknown event type, a sequence of 0 and items that are not an array fail the decoding of
    // the page; they are not skipped.
    EXPECT_THROW((void)DesktopSocialPage::decode(pageOf({ event(1, "friend.poke", "friend_requests") }, 1)), JsonFormatError);
    EXPECT_THROW((void)DesktopSocialPage::decode(pageOf({ event(0, "friend.request", "friend_requests") }, 1)), JsonFormatError);
    Json items = pageOf({}, 1);
    items["items"] = Json::object();
    EXPECT_THROW((void)DesktopSocialPage::decode(items), JsonFormatError);

    Json quiet = event(3, "group.transfer", "group_detail");
    quiet["notify"] = "true";
    quiet["group_id"] = 12;
    const DesktopSocialEvent decoded = DesktopSocialEvent::fromJson(quiet);
    EXPECT_FALSE(decoded.notify) << "only the JSON value true asks for an alert";
    EXPECT_EQ(decoded.category(), QStringLiteral("group"));
    EXPECT_EQ(desktopSocialRoute(decoded.refresh), QStringLiteral("/chat-groups/12"));

    // An unknown destination falls back to /messages, while group_detail with an id that is not a
    // number throws, as checked after the loop.
    const std::vector<std::pair<std::string, QString>> routes {
        { "friend_requests", QStringLiteral("/friends/requests") },
        { "friend_requests_outgoing", QStringLiteral("/friends/requests?tab=outgoing") },
        { "group_invitations", QStringLiteral("/chat-group-invitations?tab=incoming") },
        { "group_notices", QStringLiteral("/chat-group-invitations") },
        { "somewhere", QStringLiteral("/messages") },
    };
    for (const auto &[destination, route] : routes)
        EXPECT_EQ(desktopSocialRoute(Json { { "destination", destination } }), route) << destination;
    EXPECT_THROW((void)desktopSocialRoute(Json { { "destination", "group_detail" }, { "group_id", "x" } }), JsonFormatError);
}

} // namespace
