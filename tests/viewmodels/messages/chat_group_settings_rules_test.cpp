/*
 * Checks three rules around the group settings: the text for an invite code's expiry, the number
 * of members in the preview, and the paging of the all-members list. The first two are plain calls
 * on values built in the test. The paging runs a real store, repository and HTTP client against a
 * loopback server, so its test starts the store and then waits for its flags to change.
 */
#include "viewmodels/messages/chat_group_all_members_paging.h"
#include "viewmodels/messages/chat_group_invite_expiry.h"
#include "viewmodels/messages/chat_group_settings_state.h"

#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client.h"
#include "platform/http/http_client.h"
#include "platform/session/session_identity.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

TEST(ChatGroupInviteExpiryTest, DaysAreTheWholeMinutesLeftRoundedUp)
{
    const Instant now = Instant::fromMillis(QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch());
    using namespace std::chrono;
    struct Case {
        std::optional<Instant> expiresAt;
        QString text;
    };
    // A full 24 hours is 1440 minutes and gives 1 day, while 1441 minutes is rounded up to 2. The
    // date is that of the expiry itself, so both rows name 3月2日. An expiry equal to now already
    // counts as expired.
    const QList<Case> cases {
        { std::nullopt, QStringLiteral("二维码有效期以服务端校验为准") },
        { now - seconds(1), QStringLiteral("该二维码已过期") },
        { now, QStringLiteral("该二维码已过期") },
        // Less than a minute: no whole minute, so no day.
        { now + seconds(59), QStringLiteral("该二维码0天内（3月1日前）有效") },
        { now + hours(24), QStringLiteral("该二维码1天内（3月2日前）有效") },
        { now + hours(24) + minutes(1), QStringLiteral("该二维码2天内（3月2日前）有效") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(chatGroupInviteExpiryText(c.expiresAt, now), c.text);
    }
}

TEST(ChatGroupSettingsStateTest, ThePreviewLeavesTheEighthPlaceToTheInviteTile)
{
    ChatGroupSettingsState state;
    // Ten members are more than either limit, so the sizes below show the limit and not the length
    // of the list.
    for (int i = 1; i <= 10; ++i) {
        ChatGroupMember member;
        member.userId = i;
        state.members.append(member);
    }
    state.detail = ChatGroupDetail {};
    state.detail->membershipStatus = QStringLiteral("active");
    // An active member with this role gets seven previews; as a guest, with the same ten members,
    // the preview grows to eight.
    state.detail->role = QStringLiteral("member");
    EXPECT_EQ(state.previewMembers().size(), 7);
    state.detail->role = QStringLiteral("guest");
    EXPECT_EQ(state.previewMembers().size(), 8);
    EXPECT_FALSE(state.isManager());
}

// The all-members sheet's rows from a loopback server: owners, admins, then members, each role from its first page.
class ChatGroupAllMembersPagingTest : public ::testing::Test {
protected:
    // Declared before client, so it is built first and its address is ready in SetUp(), and it is
    // destroyed after the fixture has let go of the client.
    FakeApiServer server;
    std::shared_ptr<NetworkClient> client;

    void SetUp() override
    {
        HttpClientOptions options;
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(std::move(options));
        client = std::make_shared<NetworkClient>(std::move(settings));
    }

    // Builds a new store for group 302 over the shared client. It comes back unstarted: the test
    // has to call start() before rows arrive.
    std::shared_ptr<PagedStore> store()
    {
        return makeChatGroupAllMembersStore(std::make_shared<NetworkChatGroupRepository>(client), 302,
            SessionIdentity { 1, QStringLiteral("10002") }, [] { return true; });
    }
};

TEST_F(ChatGroupAllMembersPagingTest, ARepeatedCursorStopsThePagingWithAFailureInsteadOfLooping)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/members"), [](const RecordedRequest &request) {
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        Json items = Json::array();
        if (role == u"owner")
            items.push_back(Json { { "user_id", 1 }, { "role", "owner" }, { "nickname", "群主" } });
        // A role without members must not end the paging: the owner's and the member's rows both
        // have to arrive although this page between them is empty.
        if (role == u"admin")
            return FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } });
        if (role == u"member")
            items.push_back(Json { { "user_id", 3 }, { "role", "member" }, { "nickname", "成员" } });
        // The members' pages say there is more, always under the same cursor.
        return FakeResponse::envelope(
            Json { { "items", items }, { "has_more", role == u"member" }, { "next_cursor", role == u"member" ? Json("m1") : Json() } });
    });
    const std::shared_ptr<PagedStore> rows = store();
    rows->start();
    testsupport::runUntil([&] { return rows->firstPageLoaded(); });
    // The first page already spans the roles, with user 1 as owner and user 3 as member, before
    // more() is called.
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(pagedItem<ChatGroupMember>(*rows, 0)->role, QStringLiteral("owner"));
    // This asks under m1 and is given m1 again, which the store reports as a failed page. User 3,
    // sent a second time, adds no row, so the count stays at 2. The members holder's full load
    // differs: there a repeated cursor quietly ends the role.
    rows->more();
    testsupport::runUntil([&] { return rows->lastPageFailed(); });
    EXPECT_EQ(rows->count(), 2);
}

} // namespace
