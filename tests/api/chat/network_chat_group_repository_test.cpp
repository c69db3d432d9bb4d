/*
 * Exercises the chat group repository against a fake server: which path, query, headers and body a
 * call produces, and how replies turn into models or exceptions. The shared fixture answers
 * otherwise unrouted requests with an empty object, so tests register a route where the reply
 * matters and otherwise look at the last recorded request. The closing test goes through a
 * provider container instead, where a provider walks the pages of groups and indexes them by chat
 * id. A route has to be registered before the call that should meet it.
 */
#include "api/chat/network_chat_group_repository.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_create_authorization.h"
#include "models/chat/chat_group_creation_bootstrap.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invitation_summary.h"
#include "models/chat/chat_group_invite_code.h"
#include "models/chat/chat_group_invitee.h"
#include "models/chat/chat_group_member.h"
#include "models/chat/chat_group_summary.h"
#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/json_format_error.h"

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kGroupApi = QStringLiteral("/api/v1");

struct ChatGroupRepositoryFixture : testsupport::NetworkClientFixture {
    ChatGroupRepositoryFixture()
    {
        // Calls whose result is thrown away still need a decodable reply, and an empty object is
        // enough for them. Routes added later with on() answer in place of this catch-all.
        server.onPrefix(
            QStringLiteral("*"), QStringLiteral("/"), testsupport::always(FakeResponse::envelope(Json::object())));
    }
    // Declared before the reference below because members are initialised in declaration order and
    // repository binds to network.
    NetworkChatGroupRepository network { client() };
    ChatGroupRepository &repository = network; // the defaults are the interface's

    // Needs at least one recorded request, so call it after a task has run and not straight after
    // server.clear().
    const RecordedRequest &last() const { return server.requests().last(); }

    // A destructor body runs before the members are destroyed, so requests are ended while network
    // still exists. Leaving this to the base class would come too late, since its destructor runs
    // after network is gone.
    ~ChatGroupRepositoryFixture() { endRequests(); }
};

// The provider group id is a Json value so that callers can pass null as well as a string. The
// defaults describe an active group in which the user is an active, ordinary member.
Json chatGroupSummaryJson(qint64 id, Json providerGroupId, const char *status = "active",
    const char *myStatus = "active", const char *role = "member")
{
    return Json { { "id", id }, { "provider_group_id", std::move(providerGroupId) }, { "group_status", status },
        { "my_status", myStatus }, { "my_role", role } };
}

TEST(NetworkChatGroupRepositoryTest, ReadsSendOnlyTheQueryTheirArgumentsCallFor)
{
    ChatGroupRepositoryFixture f;
    (void)testsupport::runTask(f.repository.fetchDetail(5, QStringLiteral("   ")));
    EXPECT_EQ(f.last().path, kGroupApi + QStringLiteral("/chat-groups/5"));
    // A provider group id of blanks is dropped after trimming, so not even an empty parameter is
    // sent.
    EXPECT_TRUE(f.last().rawQuery.isEmpty());
    (void)testsupport::runTask(f.repository.fetchDetail(5, QStringLiteral(" @TGS#1 ")));
    // The # has to arrive as part of the value. Left unescaped in a URL it would start the
    // fragment and cut the id down to @TGS.
    EXPECT_EQ(f.last().queryValue(QStringLiteral("provider_group_id")), QStringLiteral("@TGS#1"));

    ChatGroupMemberQuery members;
    members.keyword = QStringLiteral("  ");
    members.role = QString();
    (void)testsupport::runTask(f.repository.fetchMembers(5, QStringLiteral("active"), members));
    // The blank keyword and the empty role both drop out. What stays is the status argument and
    // the limit of 50 that applies when the query sets none.
    EXPECT_EQ(f.last().rawQuery, QStringLiteral("status=active&limit=50"));
    members.keyword = QStringLiteral(" 小 ");
    members.role = QStringLiteral("admin");
    members.cursor = QStringLiteral("c1");
    (void)testsupport::runTask(f.repository.fetchMembers(5, QStringLiteral("active"), members));
    // Compares decoded pairs instead of the raw string, as the keyword is not ASCII and would
    // appear percent-encoded there. The list comparison still fixes the order: role, status,
    // cursor, keyword, limit.
    EXPECT_EQ(f.last().query,
        (QList<QPair<QString, QString>> { { QStringLiteral("role"), QStringLiteral("admin") },
            { QStringLiteral("status"), QStringLiteral("active") }, { QStringLiteral("cursor"), QStringLiteral("c1") },
            { QStringLiteral("keyword"), QStringLiteral("小") }, { QStringLiteral("limit"), QStringLiteral("50") } }));

    ChatGroupMineQuery mine;
    mine.managedOnly = true;
    mine.limit = 100;
    (void)testsupport::runTask(f.repository.fetchMine(QStringLiteral("active"), mine));
    EXPECT_EQ(f.last().path, kGroupApi + QStringLiteral("/me/chat-groups"));
    EXPECT_EQ(f.last().rawQuery, QStringLiteral("status=active&managed_only=true&limit=100"));

    (void)testsupport::runTask(f.repository.fetchConversationPreference(8));
    // This route is spelled with underscores, chat_groups and conversation_preferences, unlike the
    // hyphenated chat-groups routes above. The invite code route further down uses underscores as
    // well.
    EXPECT_EQ(f.last().path, kGroupApi + QStringLiteral("/me/chat_groups/8/conversation_preferences"));
    (void)testsupport::runTask(f.repository.fetchInvitations(QStringLiteral("incoming"), QStringLiteral("pending")));
    EXPECT_EQ(f.last().rawQuery, QStringLiteral("direction=incoming&status=pending"));
}

TEST(NetworkChatGroupRepositoryTest, PagesDecodeLeniently)
{
    ChatGroupRepositoryFixture f;
    // The page decoder accepts list, hasMore and nextCursor as well as the items and has_more
    // spelling. The entry 1 is skipped because it is not an object, the string "1" reads as true,
    // and an empty cursor means that there is none.
    f.server.on(QStringLiteral("GET"), kGroupApi + QStringLiteral("/me/chat-groups"),
        FakeResponse::envelope(Json {
            { "list", Json::array({ 1, chatGroupSummaryJson(3, "g3") }) }, { "hasMore", "1" }, { "nextCursor", "" } }));
    const CursorPage<ChatGroupSummary> page = testsupport::runTask(f.repository.fetchMine(QStringLiteral("active")));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().id, 3);
    EXPECT_TRUE(page.hasMore);
    EXPECT_FALSE(page.nextCursor);

    // Null data is refused, whereas the empty object from the fixture's catch-all is accepted as a
    // detail in the test above. The caller gets an invalidResponse error and not a default detail
    // that could pass for a real group.
    f.server.on(QStringLiteral("GET"), kGroupApi + QStringLiteral("/chat-groups/4"), FakeResponse::envelope(nullptr));
    try {
        (void)testsupport::runTask(f.repository.fetchDetail(4));
        ADD_FAILURE() << "a detail without a data object decoded";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    }
    // A refusal keeps two numbers apart: 409 is the HTTP status and 40904 the code from the body.
    // Both must reach the caller even though the message is empty.
    f.server.on(QStringLiteral("GET"), kGroupApi + QStringLiteral("/chat-groups/6"),
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "" }, { "data", nullptr } }));
    try {
        (void)testsupport::runTask(f.repository.fetchDetail(6));
        ADD_FAILURE() << "a refused read succeeded";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code(), 40904);
        EXPECT_EQ(error.statusCode(), 409);
    }
}

TEST(NetworkChatGroupRepositoryTest, WritesCarryTheirVersionsKeysAndTrimmedBodies)
{
    ChatGroupRepositoryFixture f;
    ChatGroupDetail detail;
    detail.id = 5;
    detail.version = 3;
    (void)testsupport::runTask(f.repository.updateGroup(detail, {}));
    EXPECT_EQ(f.last().method, QStringLiteral("PATCH"));
    // The version travels as a quoted entity tag, so 3 becomes "3" with the quotes as part of the
    // header value.
    EXPECT_EQ(f.last().header("If-Match"), QByteArrayLiteral("\"3\""));
    // An update with no fields set is still sent, with {} as its body.
    EXPECT_EQ(f.last().json, Json::object());
    ChatGroupUpdate update;
    update.name = QStringLiteral("  ");
    update.avatarAssetId = QStringLiteral(" ");
    update.pinnedNotice = QStringLiteral(" 公告 ");
    (void)testsupport::runTask(f.repository.updateGroup(detail, update));
    // Blank fields are not treated alike. The blank name is trimmed to an empty string and sent,
    // the blank avatar id is left out, and the notice goes out without its surrounding spaces.
    EXPECT_EQ(f.last().json->dump(), R"({"name":"","pinned_notice":"公告"})");

    (void)testsupport::runTask(f.repository.setMembership(5, true));
    EXPECT_EQ(f.last().method, QStringLiteral("PUT"));
    // Joining without a message sends an empty object, while leaving, further down, sends no body
    // at all.
    EXPECT_EQ(f.last().json, Json::object());
    (void)testsupport::runTask(f.repository.setMembership(5, true, QStringLiteral(" 你好 ")));
    EXPECT_EQ(f.last().json->dump(), R"({"application_message":"你好"})");
    (void)testsupport::runTask(f.repository.setMembership(5, false));
    EXPECT_EQ(f.last().method, QStringLiteral("DELETE"));
    EXPECT_TRUE(f.last().body.isEmpty());

    ChatGroupMember member;
    member.userId = 9;
    member.version = 4;
    member.nickname = QStringLiteral("小明");
    f.server.on(QStringLiteral("PATCH"), kGroupApi + QStringLiteral("/chat-groups/5/members/9"),
        FakeResponse::envelope(Json { { "role", "admin" }, { "version", 5 } }));
    // The reply holds just a role and a version, so the nickname in the result has to come from
    // the member passed in. The reply is laid over that member, which moves the version from 4 to
    // 5 and keeps the name.
    const ChatGroupMember muted = testsupport::runTask(f.repository.updateMemberMute(5, member, std::nullopt));
    // No end time is written as an explicit null. Leaving the key out would give {}, which does
    // not mention the mute at all.
    EXPECT_EQ(f.last().json->dump(), R"({"mute_until":null})");
    EXPECT_EQ(f.last().header("If-Match"), QByteArrayLiteral("\"4\""));
    EXPECT_EQ(muted.nickname, QStringLiteral("小明"));
    EXPECT_EQ(muted.version, 5);
    // The offset is converted before sending: 18:00 at +08:00 becomes 10:00 in UTC, written with
    // milliseconds and a Z.
    const Instant local = *Instant::parseIso(QStringLiteral("2026-03-01T18:00:00+08:00"));
    (void)testsupport::runTask(f.repository.updateMemberMute(5, member, local));
    EXPECT_EQ(f.last().json->dump(), R"({"mute_until":"2026-03-01T10:00:00.000Z"})");

    (void)testsupport::runTask(f.repository.createInviteCode(5, QStringLiteral("key-1")));
    EXPECT_EQ(f.last().path, kGroupApi + QStringLiteral("/chat_groups/5/invite_codes"));
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArrayLiteral("key-1"));
    EXPECT_FALSE(f.last().hasHeader("If-Match"));
    // The call passes just a group and a key, so both numbers are defaults: 86400 seconds, which
    // is 24 hours, and 100 uses.
    EXPECT_EQ(f.last().json->dump(), R"({"expires_in_seconds":86400,"max_uses":100})");

    // Forgets the requests made so far. Without this the final check could not show that the two
    // refused calls, one with group id 0 and one with a blank provider group id, sent nothing.
    f.server.clear();
    EXPECT_THROW(
        testsupport::runTask(f.repository.confirmClientCreation(0, QStringLiteral("g"))), std::invalid_argument);
    EXPECT_THROW(
        testsupport::runTask(f.repository.confirmClientCreation(5, QStringLiteral(" "))), std::invalid_argument);
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(NetworkChatGroupRepositoryTest, CreationInvitationAndReportRequestsKeepTheirBodyOrder)
{
    ChatGroupRepositoryFixture f;
    // The invitees are normalised before they are sent: user 0 is dropped, the second 9 is a
    // duplicate, and 4 goes ahead of 9 although it was listed later. The input 9, 4, 0, 9
    // therefore leaves as 4, 9.
    const QList<ChatGroupInvitee> invitees { ChatGroupInvitee::friendOf(9),
        ChatGroupInvitee { 4, ChatGroupInvitationSourceType::managedGroup, 12 }, ChatGroupInvitee::friendOf(0),
        ChatGroupInvitee::friendOf(9) };
    f.server.on(QStringLiteral("POST"), kGroupApi + QStringLiteral("/chat-groups"),
        FakeResponse::envelope(Json { { "id", 31 }, { "creation_status", "client_create_authorized" },
            { "initial_member_im_user_ids", Json::array({ " u1 ", "", nullptr, "u1", 7 }) } }));
    const ChatGroupCreateAuthorization created
        = testsupport::runTask(f.repository.createGroup(QStringLiteral(" a1 "), QStringLiteral("k1"), invitees));
    // The bytes are compared, so the key order counts. An invitee from a managed group also
    // carries the id of that group, which a friend does not have.
    EXPECT_EQ(f.last().body,
        QByteArray(
            R"({"avatar_asset_id":"a1","initial_invitees":[{"user_id":4,"source_type":"managed_group","source_chat_group_id":12},{"user_id":9,"source_type":"friend"}]})"));
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArrayLiteral("k1"));
    // The member ids are trimmed, blanks and null are dropped, the repeated u1 is merged, and the
    // number 7 is read as text.
    EXPECT_EQ(created.initialMemberImUserIds, (QStringList { QStringLiteral("u1"), QStringLiteral("7") }));
    EXPECT_FALSE(created.group);

    f.server.on(QStringLiteral("POST"), kGroupApi + QStringLiteral("/chat-groups/5/invitations"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 }, { "chat_group_id", 99 } }, 3 }) } }));
    const auto invitations
        = testsupport::runTask(f.repository.createInvitations(5, QStringLiteral("k2"), { ChatGroupInvitee::friendOf(2) }));
    EXPECT_EQ(f.last().body, QByteArray(R"({"invitees":[{"user_id":2,"source_type":"friend"}]})"));
    ASSERT_EQ(invitations.size(), 1);
    // The reply says group 99, yet the invitation carries 5, the group that was asked for. The
    // stray 3 in the list is skipped.
    EXPECT_EQ(invitations.first().chatGroupId, 5);
    // An object without items reads as an empty list of invitations and not as a malformed reply.
    f.server.on(QStringLiteral("POST"), kGroupApi + QStringLiteral("/chat-groups/6/invitations"),
        FakeResponse::envelope(Json::object()));
    EXPECT_TRUE(testsupport::runTask(f.repository.createInvitations(6, QStringLiteral("k3"), {})).isEmpty());

    f.server.on(QStringLiteral("POST"), kGroupApi + QStringLiteral("/chat-groups/5/client-creation-authorization"),
        FakeResponse::envelope(Json { { "id", 6 } }));
    // The reply names group 6 although group 5 was requested, and it has no creation status. The
    // failure surfaces as JsonFormatError after the request has gone out, which is why its empty
    // body can still be checked below.
    EXPECT_THROW((void)testsupport::runTask(f.repository.recoverClientCreationAuthorization(5)), JsonFormatError);
    EXPECT_TRUE(f.last().body.isEmpty());

    // A blank note and an empty evidence list leave their keys out. The second report fills both,
    // and they follow reason_code in the body.
    testsupport::runTask(f.repository.reportGroup(ChatGroupReport { 5, {}, QStringLiteral("k4"), QStringLiteral("spam"),
        QStringLiteral("  ") }));
    EXPECT_EQ(f.last().path, kGroupApi + QStringLiteral("/reports"));
    EXPECT_EQ(f.last().body, QByteArray(R"({"target_type":"chat_group","target_id":5,"reason_code":"spam"})"));
    testsupport::runTask(f.repository.reportGroup(ChatGroupReport { 5, { QStringLiteral("e1") }, QStringLiteral("k4"),
        QStringLiteral("spam"), QStringLiteral(" 广告 ") }));
    EXPECT_EQ(f.last().body,
        QByteArray(
            R"({"target_type":"chat_group","target_id":5,"reason_code":"spam","reason_note":"广告","evidence_asset_ids":["e1"]})"));

    // One reply supplies both the managed groups and the creation policy. The member limit counts
    // one person more than the invitees, 49 + 1 = 50, and isFallback stays false because the
    // server did send a policy.
    f.server.on(QStringLiteral("GET"), kGroupApi + QStringLiteral("/me/chat-groups"),
        FakeResponse::envelope(Json { { "items", Json::array({ chatGroupSummaryJson(3, "g3") }) },
            { "creation_policy", Json { { "min_invitees", 2 }, { "max_invitees", 49 } } } }));
    const ChatGroupCreationBootstrap bootstrap = testsupport::runTask(f.repository.fetchCreationBootstrap());
    EXPECT_EQ(f.last().rawQuery, QStringLiteral("status=active&managed_only=true"));
    EXPECT_EQ(bootstrap.managedGroups.items.size(), 1);
    EXPECT_EQ(bootstrap.creationPolicy.maxMemberCount, 50);
    EXPECT_FALSE(bootstrap.creationPolicy.isFallback);
}

TEST(NetworkChatGroupRepositoryTest, FindsOnlyAnActiveEnterableGroupBehindAChatId)
{
    // page answers the search and detail answers the read that may follow it. confirms says
    // whether a PUT to the confirmation route is expected, and detailRequests shows how far the
    // lookup got before it decided.
    struct Case {
        const char *name;
        Json page;
        Json detail;
        bool found;
        bool confirms;
        int detailRequests;
    };
    const Json usableDetail { { "id", 3 }, { "status", "active" }, { "can_enter_chat", true },
        { "provider_group_id", " g3 " }, { "membership", { { "status", "active" } } } };
    Json closedDetail = usableDetail;
    closedDetail["can_enter_chat"] = false;
    // Two summaries are ambiguous, a pending membership is not enough, and a summary for g4 does
    // not match g3; these three stop before the detail is read. An owned group without a provider
    // id is confirmed first and then read, even though its summary says disabled. A closed chat is
    // noticed in the detail, so it costs one read and still yields nothing.
    const std::vector<Case> cases {
        { "usable", cursorPage(Json::array({ chatGroupSummaryJson(3, " g3 ") })), usableDetail, true, false, 1 },
        { "two summaries", cursorPage(Json::array({ chatGroupSummaryJson(3, "g3"), chatGroupSummaryJson(4, "g3") })),
            usableDetail, false, false, 0 },
        { "pending membership", cursorPage(Json::array({ chatGroupSummaryJson(3, "g3", "active", "pending") })),
            usableDetail, false, false, 0 },
        { "another chat id", cursorPage(Json::array({ chatGroupSummaryJson(3, "g4") })), usableDetail, false, false,
            0 },
        { "unconfirmed own group",
            cursorPage(Json::array({ chatGroupSummaryJson(3, nullptr, "disabled", "active", "owner") })), usableDetail,
            true, true, 1 },
        { "closed chat", cursorPage(Json::array({ chatGroupSummaryJson(3, "g3") })), closedDetail, false, false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case starts the request counts at zero. The confirmation PUT
        // has no route of its own and is answered by the catch-all.
        ChatGroupRepositoryFixture f;
        f.server.on(
            QStringLiteral("GET"), kGroupApi + QStringLiteral("/me/chat-groups"), FakeResponse::envelope(c.page));
        f.server.on(
            QStringLiteral("GET"), kGroupApi + QStringLiteral("/chat-groups/3"), FakeResponse::envelope(c.detail));
        const std::optional<ChatGroupDetail> found
            = testsupport::runTask(f.repository.findActiveByProviderGroupId(QStringLiteral(" g3 ")));
        EXPECT_EQ(found.has_value(), c.found);
        // The search is the first request; a confirmation or a detail read may come after it. The
        // padded " g3 " is trimmed before it is sent.
        EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("status=active&provider_group_id=g3&limit=1"));
        const QString confirmation = kGroupApi + QStringLiteral("/chat-groups/3/client-creation-confirmation");
        EXPECT_EQ(f.server.requestCount(QStringLiteral("PUT"), confirmation), c.confirms ? 1 : 0);
        EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kGroupApi + QStringLiteral("/chat-groups/3")),
            c.detailRequests);
    }
    // A blank chat id can match no group, so the lookup ends without asking the server.
    ChatGroupRepositoryFixture blank;
    EXPECT_FALSE(testsupport::runTask(blank.repository.findActiveByProviderGroupId(QStringLiteral("  "))));
    EXPECT_TRUE(blank.server.requests().isEmpty());
}

TEST(ChatGroupConversationProfilesTest, KeysActiveGroupsByChatIdAndStopsAfterAHundredPages)
{
    testsupport::NetworkClientFixture network;
    // Shared between the test and the handler stored in the server, so both see the same count.
    auto pages = std::make_shared<int>(0);
    // A next cursor comes with each page, so only the provider's own bound ends the walk. Page n
    // holds group n under the chat id " g1 " and group 100 + n with no chat id.
    network.server.on(
        QStringLiteral("GET"), kGroupApi + QStringLiteral("/me/chat-groups"), [pages](const RecordedRequest &) {
            ++*pages;
            return FakeResponse::envelope(cursorPage(
                Json::array({ chatGroupSummaryJson(*pages, " g1 "), chatGroupSummaryJson(100 + *pages, nullptr) }),
                "next"));
        });
    // The signed-out pass has to come first: it expects a page count of 0, and the counter is not
    // reset between passes.
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(signedIn);
        std::vector<ProviderOverride> overrides { networkClientProvider.overrideWithValue(network.client()) };
        if (signedIn)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }));
        ProviderContainer container(std::move(overrides));
        // Held until the end of the iteration, so the provider has a listener while its future is
        // awaited.
        const ProviderSubscription kept = container.listen(chatGroupConversationProfilesProvider, [](const auto &) {});
        const QHash<QString, ChatGroupSummary> profiles
            = testsupport::runTask(container.future(chatGroupConversationProfilesProvider), std::chrono::seconds(30));
        if (!signedIn) {
            EXPECT_TRUE(profiles.isEmpty());
            EXPECT_EQ(*pages, 0);
            continue;
        }
        EXPECT_EQ(*pages, 100);
        // A hundred pages bring 200 summaries. Half have a null chat id and are left out, and the
        // others share the key g1 once it is trimmed, so one entry remains.
        ASSERT_EQ(profiles.size(), 1);
        EXPECT_EQ(profiles.value(QStringLiteral("g1")).id, 100); // a later summary replaces an earlier one
    }
}

} // namespace
