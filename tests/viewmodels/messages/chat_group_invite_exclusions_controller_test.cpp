#include "viewmodels/messages/chat_group_invite_exclusions_controller.h"

#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kExclusionMembersPath = QStringLiteral("/api/v1/chat-groups/41/members");
const QString kExclusionApplicationsPath = QStringLiteral("/api/v1/chat-groups/41/join-applications");

// One page of people: each (user id, status), the page's has_more and next cursor.
FakeResponse exclusionPage(QList<std::pair<qint64, const char *>> people, bool hasMore = false, Json next = nullptr)
{
    Json items = Json::array();
    for (const auto &[id, status] : people)
        items.push_back(Json { { "user_id", id }, { "status", status } });
    return FakeResponse::envelope(testsupport::cursorPage(std::move(items), std::move(next), hasMore));
}

QString exclusionCursorOf(const RecordedRequest &request)
{
    for (const auto &[name, value] : request.query)
        if (name == QLatin1String("cursor"))
            return value;
    return {};
}

struct InviteExclusionsFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<ChatGroupRepository> repository = std::make_shared<NetworkChatGroupRepository>(client());

    std::unique_ptr<ChatGroupInviteExclusionsController> open(bool canManageMembers)
    {
        auto controller = std::make_unique<ChatGroupInviteExclusionsController>(
            repository, ChatGroupInviteExclusionScope { canManageMembers, 41 });
        testsupport::runTask(controller->scansDone());
        return controller;
    }
};

// Both lists are scanned page by page: only active members and pending applicants count, each id once in the
// order found, and a cursor named again ends the scan.
TEST(ChatGroupInviteExclusionsTest, AManagerScansMembersAndApplicantsUntilARepeatedCursor)
{
    InviteExclusionsFixture f;
    f.server.on(QStringLiteral("GET"), kExclusionMembersPath, [](const RecordedRequest &request) {
        return exclusionCursorOf(request).isEmpty()
            ? exclusionPage({ { 3, "active" }, { 4, "left" }, { 0, "active" } }, true, " m2 ")
            : exclusionPage({ { 5, "active" }, { 3, "active" } }, true, "m2");
    });
    f.server.on(QStringLiteral("GET"), kExclusionApplicationsPath,
        exclusionPage({ { 9, "pending" }, { 5, "pending" }, { 6, "rejected" } }));

    const auto controller = f.open(true);
    const ChatGroupInviteExclusionsState &state = controller->state();
    EXPECT_EQ(state.excludedUserIds.size(), 3);
    EXPECT_TRUE(state.excludedUserIds.contains(3) && state.excludedUserIds.contains(5) && state.excludedUserIds.contains(9));
    EXPECT_FALSE(state.isLoading);
    EXPECT_TRUE(state.activeMembersLoaded);
    EXPECT_TRUE(state.pendingApplicationsLoaded);
    EXPECT_FALSE(state.hasPartialFailure);
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kExclusionMembersPath), 2);
}

// A failed list keeps what the other found and is marked as failed; anyone but a manager leaves the
// judgement to the server and asks nothing.
TEST(ChatGroupInviteExclusionsTest, AFailedListIsMarkedAndANonManagerAsksNothing)
{
    InviteExclusionsFixture f;
    f.server.on(QStringLiteral("GET"), kExclusionMembersPath, exclusionPage({ { 3, "active" } }));
    f.server.on(QStringLiteral("GET"), kExclusionApplicationsPath,
        FakeResponse::json(403, Json { { "code", 403 }, { "message", "无权查看" } }));

    const auto manager = f.open(true);
    EXPECT_EQ(manager->state().excludedUserIds, QList<qint64>({ 3 }));
    EXPECT_TRUE(manager->state().activeMembersLoaded);
    EXPECT_FALSE(manager->state().pendingApplicationsLoaded);
    EXPECT_TRUE(manager->state().hasPartialFailure);
    EXPECT_FALSE(manager->state().isLoading);

    const qsizetype asked = f.server.requests().size();
    const auto member = f.open(false);
    EXPECT_TRUE(member->state().serverValidationOnly);
    EXPECT_FALSE(member->state().isLoading);
    EXPECT_EQ(f.server.requests().size(), asked);
}

// A refresh drops what the scans of before still bring: a late page of the first scan adds nothing, and a
// holder destroyed while its pages are under way touches nothing when they arrive.
TEST(ChatGroupInviteExclusionsTest, ARefreshAndTheHoldersEndDropTheLateAnswersOfEarlierScans)
{
    InviteExclusionsFixture f;
    int memberReads = 0;
    f.server.on(QStringLiteral("GET"), kExclusionMembersPath, [&memberReads](const RecordedRequest &) {
        FakeResponse late = ++memberReads == 1 ? exclusionPage({ { 7, "active" } }) : exclusionPage({ { 8, "active" } });
        return late.withDelay(memberReads == 1 ? 300 : 0);
    });
    f.server.on(QStringLiteral("GET"), kExclusionApplicationsPath, exclusionPage({}));

    ChatGroupInviteExclusionsController controller(f.repository, ChatGroupInviteExclusionScope { true, 41 });
    testsupport::runUntil([&] { return memberReads == 1; });
    testsupport::runTask(controller.refresh());
    testsupport::runUntilSettled();
    EXPECT_EQ(controller.state().excludedUserIds, QList<qint64>({ 8 }));
    EXPECT_FALSE(controller.state().isLoading);

    auto closing = std::make_unique<ChatGroupInviteExclusionsController>(
        f.repository, ChatGroupInviteExclusionScope { true, 41 });
    memberReads = 0;
    testsupport::runUntil([&] { return memberReads == 1; });
    closing.reset();
    testsupport::runUntilSettled();
    EXPECT_EQ(memberReads, 1);
}

} // namespace
