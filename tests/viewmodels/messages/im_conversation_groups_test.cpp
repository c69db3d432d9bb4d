/*
 * Drives the conversation list through leaving, dissolving and rejoining a chat group, against a
 * loopback server and a fake chat client. A test ends a group through the controller or directly
 * in the group access store, checks that the group disappears from the shown list without waiting,
 * then waits for the slower removal from the chat service's own list. The fake client goes on
 * listing both groups after a removal, so a group that stays hidden across a reload is held back
 * by the access record and not by missing data. Refreshes and client events then probe what may
 * bring a group back.
 */
#include "im_conversation_fixture.h"

#include "models/chat/chat_group_detail.h"
#include "stores/groups/group_access_providers.h"

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;

// The 3 in these paths is the id that groupDetail() and detailJson() carry, so requests for that
// detail reach the handlers registered here.
const QString kMembershipPath = QStringLiteral("/api/v1/chat-groups/3/membership");
const QString kDissolvePath = QStringLiteral("/api/v1/chat_groups/3/dissolutions");
const QString kDetailPath = QStringLiteral("/api/v1/chat-groups/3");

// The default chat id "g" matches the key of the first listed conversation. Passing another value
// changes the chat side only, because the request paths depend on the numeric id.
ChatGroupDetail groupDetail(const char *providerGroupId = "g")
{
    return ChatGroupDetail::fromJson(Json { { "id", 3 }, { "provider_group_id", providerGroupId } });
}

// Group status, the caller's membership and the right to enter the chat vary separately, so a test
// can spoil one condition while the others still hold.
Json detailJson(const char *status, const char *membership, bool canEnter)
{
    return Json { { "id", 3 }, { "provider_group_id", "g" }, { "status", status }, { "can_enter_chat", canEnter },
        { "membership", { { "status", membership } } } };
}

// Constructing this brings the list up to its first settled load, so a test body starts with both
// groups shown. Handlers a test registers later replace the ones set here.
struct GroupList : ConversationListFixture {
    GroupList()
    {
        conversations = { group(QStringLiteral("g"), 10), group(QStringLiteral("other"), 5) };
        im.net.server.on(QStringLiteral("DELETE"), kMembershipPath, FakeResponse::envelope(Json { { "left", true } }));
        im.net.server.on(QStringLiteral("POST"), kDissolvePath, FakeResponse::envelope(true));
        // The store's reconciliation and the membership sync list no active group.
        im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
            FakeResponse::envelope(
                Json { { "items", Json::array() }, { "has_more", false }, { "next_cursor", nullptr } }));
        // The conversations and handlers above must be in place first, since loading already reads
        // the list and calls the server. start() also has to precede load(), which reads through
        // the container.
        start();
        load();
    }
    // Counts calls on the fake chat client, which lets a test tell the cleanup of the service's
    // list from the hiding in the shown list.
    int removals() const { return im.client->callCount(QStringLiteral("removeConversationFromList")); }
};

TEST(ImConversationGroupsTest, LeavingHidesTheGroupAtOnceAndCleansTheServiceList)
{
    GroupList f;
    const std::optional<Json> answer = testsupport::runTask(f.controller()->leaveGroup(groupDetail()));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["left"], true);
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:other") }));
    EXPECT_TRUE(f.container().read(groupAccessProvider).contains(QStringLiteral("g")));
    // The removal is not part of the task that leaveGroup() returns, so it has to be waited for
    // separately.
    testsupport::runUntil([&f] { return f.removals() == 1; });
    // The access end is not removed a second time for the same record.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.removals(), 1);
}

TEST(ImConversationGroupsTest, AFailedLeaveOrABlankChatIdHidesNothing)
{
    GroupList f;
    f.im.net.server.on(QStringLiteral("DELETE"), kMembershipPath, FakeResponse::json(500, Json::object()));
    EXPECT_ANY_THROW(testsupport::runTask(f.controller()->leaveGroup(groupDetail())));
    EXPECT_EQ(f.shownKeys().size(), 2);

    f.im.net.server.on(QStringLiteral("DELETE"), kMembershipPath, FakeResponse::envelope(Json::object()));
    // The blank chat id names no conversation to hide, yet the leave itself succeeds: an empty
    // JSON object still fills the optional, so the check passes.
    EXPECT_TRUE(testsupport::runTask(f.controller()->leaveGroup(groupDetail("   "))));
    // One request from the failed leave and one from the blank id, which shows that a blank id
    // does not stop the server call.
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("DELETE"), kMembershipPath), 2);
    EXPECT_EQ(f.shownKeys().size(), 2);
}

TEST(ImConversationGroupsTest, ALeftGroupReturnsOnlyWhenTheServerConfirmsTheMembership)
{
    struct Case {
        const char *name;
        Json detail;
        bool restored;
    };
    // Only the first row has both an active membership and permission to enter. Each of the other
    // rows breaks one of these and must leave the group hidden.
    const std::vector<Case> cases {
        { "active membership", detailJson("active", "active", true), true },
        { "not a member", detailJson("active", "none", true), false },
        { "chat closed", detailJson("active", "active", false), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupList f;
        testsupport::runTask(f.controller()->leaveGroup(groupDetail()));
        // The cleanup has to finish before the refresh, because a refresh during it does not ask
        // for the group's detail at all.
        testsupport::runUntil([&f] { return f.removals() == 1; });
        f.im.net.server.on(QStringLiteral("GET"), kDetailPath, FakeResponse::envelope(c.detail));
        testsupport::runTask(f.controller()->refresh());
        EXPECT_EQ(f.shownKeys().contains(QStringLiteral("group:g")), c.restored);
        if (c.restored) {
            // The first deletion event after the rejoin is ignored (and reloads), a second one removes it.
            f.im.client->emitEvent(ImConversationsDeleted { { ImConversationKey::group(QStringLiteral("g")) } });
            EXPECT_TRUE(f.shownKeys().contains(QStringLiteral("group:g")));
            // The reload set off by the first event must be over before the second is sent, so
            // that the second meets a settled list.
            testsupport::runUntilSettled();
            f.waitSettled();
            f.im.client->emitEvent(ImConversationsDeleted { { ImConversationKey::group(QStringLiteral("g")) } });
            EXPECT_FALSE(f.shownKeys().contains(QStringLiteral("group:g")));
        }
    }
}

TEST(ImConversationGroupsTest, ARejoinSeenWhileTheCleanupRunsIsCheckedByTheRefreshAfterIt)
{
    // The completer keeps the service removal open for as long as the test needs. The server
    // confirms the membership from the start, so only the unfinished cleanup can keep the group
    // hidden.
    GroupList f;
    auto cleanup = std::make_shared<Completer<void>>();
    f.im.client->onRemoveConversationFromList = [cleanup](ImConversationKey) -> QCoro::Task<void> {
        auto waiting = cleanup->future();
        co_await std::move(waiting);
    };
    f.im.net.server.on(
        QStringLiteral("GET"), kDetailPath, FakeResponse::envelope(detailJson("active", "active", true)));
    testsupport::runTask(f.controller()->leaveGroup(groupDetail()));
    testsupport::runTask(f.controller()->refresh());
    EXPECT_FALSE(f.shownKeys().contains(QStringLiteral("group:g")));
    // Zero detail requests show that the check was put off, not made and turned down.
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("GET"), kDetailPath), 0);
    cleanup->complete();
    // The test calls no further refresh, so the group can return only through one the controller
    // runs itself once the cleanup ends.
    testsupport::runUntil([&f] { return f.shownKeys().contains(QStringLiteral("group:g")); });
}

TEST(ImConversationGroupsTest, AnUpdateOfALeftGroupStaysHiddenAndReloads)
{
    GroupList f;
    testsupport::runTask(f.controller()->leaveGroup(groupDetail()));
    testsupport::runUntil([&f] { return f.removals() == 1; });
    // Taken before the event, so the wait below ends on a read the event caused and not on an
    // earlier one.
    const int reads = f.im.client->callCount(QStringLiteral("loadConversations"));
    f.im.client->emitEvent(ImConversationUpdated { { group(QStringLiteral("g"), 50) } });
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:other") }));
    testsupport::runUntil([&f, reads] { return f.im.client->callCount(QStringLiteral("loadConversations")) > reads; });
    f.waitSettled();
    // The reloaded list still contains "g", so this covers the filtering of a full load, while the
    // check before it covers the event.
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:other") }));
}

TEST(ImConversationGroupsTest, ADissolvedGroupNeverComesBack)
{
    GroupList f;
    // This is the same answer that restores a left group, so a group that stays hidden here is
    // held back by its dissolution.
    f.im.net.server.on(
        QStringLiteral("GET"), kDetailPath, FakeResponse::envelope(detailJson("active", "active", true)));
    EXPECT_TRUE(testsupport::runTask(
        f.controller()->dissolveGroup(groupDetail(), QStringLiteral("token"), QStringLiteral("key-1"))));
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:other") }));
    const QList<RecordedRequest> &requests = f.im.net.server.requests();
    const auto dissolve = std::find_if(
        requests.begin(), requests.end(), [](const RecordedRequest &r) { return r.path == kDissolvePath; });
    ASSERT_NE(dissolve, requests.end());
    EXPECT_EQ(dissolve->header("Idempotency-Key"), QByteArray("key-1"));
    // With the removal done, the refresh below cannot leave the group out merely because a cleanup
    // is still running.
    testsupport::runUntil([&f] { return f.removals() == 1; });
    testsupport::runTask(f.controller()->refresh());
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:other") }));
    EXPECT_TRUE(f.container().read(groupAccessProvider).entry(QStringLiteral("g"))->dissolved);
}

TEST(ImConversationGroupsTest, AnEndedGroupLeavesTheServiceListOncePerAccessRecord)
{
    GroupList f;
    const std::shared_ptr<GroupAccessStore> access = f.container().read(groupAccessProvider.notifier());
    // Ending the group in the store, without the controller's leave or dissolve, shows that the
    // list follows the access records themselves.
    access->end(QStringLiteral("other"), false);
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("group:g") }));
    testsupport::runUntil([&f] { return f.removals() == 1; });
    testsupport::runTask(f.controller()->refresh());
    // Gives a repeated removal time to show up; without it the count of 1 could be read too early.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.removals(), 1);
    access->end(QStringLiteral("other"), true); // a new record
    testsupport::runUntil([&f] { return f.removals() == 2; });
}

} // namespace
