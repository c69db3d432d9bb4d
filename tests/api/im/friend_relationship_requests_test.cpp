/*
 * Covers the calls that change or read a relationship between two users: friend requests, removal,
 * blocking, candidate search, profiles, chat preferences and contact matching. Each test registers
 * answers on a fake server, runs repository calls and checks the recorded request along with the
 * decoded result or the failure. SetUp wires the friend repository with a fixed session and a
 * stubbed consent proof; the account and profile repositories are built inside their tests on the
 * same client. Recorded requests pile up within a test, so they have to be cleared before the next
 * call that is examined through only().
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_contact_phone.h"
#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_request_summary.h"
#include "api/im/network_friend_repository.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "api/mine/network_mine_account_repository.h"
#include "api/profile/network_public_user_profile_repository.h"
#include "api/profile/public_user_profile.h"
#include "models/common/cursor_page.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "services/legal/legal_runtime.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

// The requests by which a viewer changes or reads a relationship with another user.
class FriendRelationshipRequestsTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture f;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<FriendRepository> friends;

    void SetUp() override
    {
        FriendRepositoryDependencies deps;
        deps.client = f.client();
        deps.httpClient = f.settings.httpClient;
        deps.cache = std::make_shared<SharedPreferencesFriendListCacheStore>(preferences, f.clock);
        deps.accessToken = []() -> std::optional<QString> { return std::nullopt; };
        deps.scope = [] { return std::optional(SessionIdentity { 1, QStringLiteral("42") }); };
        deps.cancelToken = CancelToken::create();
        // Stands in for the consent check. It throws when the user has not confirmed; otherwise
        // the object it returns is what contact matching sends as "consent".
        deps.contactLegal.purposeProof = [](const QString &, bool confirmed, const std::optional<QString> &) -> Json {
            if (!confirmed)
                throw ClientError::legalState(QStringLiteral("Explicit consent required"));
            return Json { { "purpose", "contact_match" }, { "accepted", true } };
        };
        deps.contactLegal.endpoint = &LegalRuntime::endpoint;
        friends = std::make_unique<NetworkFriendRepository>(std::move(deps));
    }

    // Returns the last request after checking that it is the sole one since the last clear, so a
    // stray extra request fails the test. EXPECT is used because the ASSERT macros return without
    // a value and cannot stand in a function that returns one.
    [[nodiscard]] const RecordedRequest &only() const
    {
        EXPECT_EQ(f.server.requests().size(), 1);
        return f.server.requests().back();
    }
};

TEST_F(FriendRelationshipRequestsTest, AFriendRequestCarriesItsKeyAndTheTrimmedMessageOnlyWhenThereIsOne)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests"), FakeResponse::envelope(Json::object()));
    runTask(friends->createFriendRequest(7, QStringLiteral("  你好，我想添加你为好友 "), QStringLiteral("key-1")));
    EXPECT_EQ(only().body, QByteArray(R"({"user_id":7,"request_message":"你好，我想添加你为好友"})"));
    EXPECT_EQ(only().header("Idempotency-Key"), QByteArray("key-1"));

    // Clearing forgets the recorded requests but keeps the registered answers, which is why the
    // next call needs no new registration.
    f.server.clear();
    // The full-width space U+3000 counts as blank like an ordinary one. A blank message leaves the
    // field out of the body instead of sending an empty text.
    runTask(friends->createFriendRequest(7, QStringLiteral(" \u3000 "), QStringLiteral("key-2")));
    EXPECT_EQ(only().body, QByteArray(R"({"user_id":7})"));

    f.server.clear();
    EXPECT_EQ(
        testsupport::refusedArgumentOf([&] { runTask(friends->createFriendRequest(0, {}, QStringLiteral("k"))); }),
        QStringLiteral("Invalid argument (userId): 必须为正整数"));
    // 241 characters, one above the limit.
    EXPECT_EQ(testsupport::refusedArgumentOf(
                  [&] { runTask(friends->createFriendRequest(7, QString(241, QChar(u'字')), QStringLiteral("k"))); }),
        QStringLiteral("Invalid argument (requestMessage): 最多 240 字"));
    // Both refusals happen before sending; the list was cleared just above, so one request would
    // be enough to fail this.
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST_F(FriendRelationshipRequestsTest, RemovalAndBlockSendTheirKeysAndPassFailuresOn)
{
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/friends/7"), FakeResponse::envelope(nullptr));
    runTask(friends->removeFriend(7, QStringLiteral("remove-key")));
    EXPECT_EQ(only().method, QStringLiteral("DELETE"));
    EXPECT_EQ(only().header("Idempotency-Key"), QByteArray("remove-key"));
    // A negative id is refused in the same way as zero, and the message names this method's own
    // parameter.
    EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(friends->removeFriend(-1, QStringLiteral("k"))); }),
        QStringLiteral("Invalid argument (friendUserId): 必须为正整数"));

    f.server.clear();
    NetworkMineAccountRepository network(f.client());
    MineAccountRepository &account = network;
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/9/block"), FakeResponse::envelope(nullptr));
    runTask(account.blockUser(QStringLiteral("9"), QStringLiteral("block-key")));
    // A block has no fields to send, yet the body is an empty JSON object rather than no body.
    EXPECT_EQ(only().body, QByteArray("{}"));
    EXPECT_EQ(only().header("Idempotency-Key"), QByteArray("block-key"));

    // The HTTP status is 200 and the failure lies in the envelope's code alone. It must still be
    // thrown, as a business failure, and not pass for success.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/10/block"),
        FakeResponse::json(200, Json { { "code", 40001 }, { "message", "对方已在黑名单中" }, { "data", nullptr } }));
    try {
        runTask(account.blockUser(QStringLiteral("10"), QStringLiteral("k")));
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
    }
}

TEST_F(FriendRelationshipRequestsTest, ACandidateSearchNormalisesThePhoneNumberAndLimitsTheKeyword)
{
    // "+86" is dropped only before a full eleven-digit number: +8613800138000 becomes 13800138000,
    // while +861380013800 has ten digits after the prefix and stays as typed. Other keywords are
    // trimmed and keep their letter case.
    const std::pair<const char *, const char *> keywords[]
        = { { " +8613800138000 ", "13800138000" }, { "+861380013800", "+861380013800" }, { " CoBo_7 ", "CoBo_7" } };
    for (const auto &[typed, sent] : keywords) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(NetworkFriendRepository::normalizedCandidateKeyword(QString::fromUtf8(typed)), QString::fromUtf8(sent));
    }
    // The second item is a string. It is skipped without failing the page, so one candidate
    // remains.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"),
        FakeResponse::envelope(Json { { "items",
            Json::array({ Json { { "id", 7 }, { "relationship_state", "outgoing_pending" } }, "not an object" }) } }));
    const CursorPage<FriendCandidate> page = runTask(friends->searchFriendCandidates(QStringLiteral("+8613800138000")));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].relationshipState, QStringLiteral("outgoing_pending"));
    // The search applies the normalisation itself; the number was passed with its prefix and is
    // sent without it.
    EXPECT_EQ(only().rawQuery, QStringLiteral("keyword=13800138000&limit=20"));
    // One character above the limit of 64, and a keyword that trims down to length 0. Both get the
    // same message.
    for (const QString &keyword : { QString(65, QChar(u'a')), QStringLiteral("  ") }) {
        SCOPED_TRACE(keyword.toStdString());
        EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(friends->searchFriendCandidates(keyword)); }),
            QStringLiteral("Invalid argument (keyword): 长度必须为 1～64"));
    }
}

TEST_F(FriendRelationshipRequestsTest, AProfileDecodesLenientlyButNeedsItsObjects)
{
    NetworkPublicUserProfileRepository profiles(f.client());
    // An answer full of loose values that still decodes. The text id becomes 7, the null nickname
    // gets a default name, the numeric code becomes text and creator id 0 means none. Tags that
    // are nameless or not objects are dropped, "TRUE" counts as true, and the provider id is
    // trimmed.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/profile"),
        FakeResponse::envelope(Json { { "id", "7" }, { "nickname", nullptr }, { "public_user_code", 7001 },
            { "creator_id", 0 }, { "tags", Json::array({ Json { { "name", "" } }, Json { { "name", "摄影" } }, 3 }) },
            { "relationship", Json { { "state", "friend" } } },
            { "direct_chat", Json { { "can_start", "TRUE" }, { "target", Json { { "im_user_id", " im_7 " } } } } },
            { "recent_posts", Json { { "items", Json::array({ Json { { "id", 1 } } }) }, { "has_more", true } } },
            { "comment_presentation", "v2" } }));
    const PublicUserProfile profile = runTask(profiles.fetchProfile(7));
    EXPECT_EQ(profile.id, 7);
    EXPECT_EQ(profile.nickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(profile.publicUserCode, QStringLiteral("7001"));
    EXPECT_FALSE(profile.creatorId.has_value());
    EXPECT_EQ(profile.tags, QStringList { QStringLiteral("摄影") });
    EXPECT_TRUE(profile.relationship.isFriend());
    EXPECT_TRUE(profile.directChat.canStart);
    EXPECT_EQ(profile.directChat.imUserId, std::optional(QStringLiteral("im_7")));
    EXPECT_EQ(profile.recentPosts.items.size(), 1);

    // The relationship is a string where an object is required, and that fails the whole profile.
    // direct_chat and recent_posts are empty but are objects, as the decoder demands.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/8/profile"),
        FakeResponse::envelope(Json { { "id", 8 }, { "relationship", "friend" }, { "direct_chat", Json::object() },
            { "recent_posts", Json::object() }, { "comment_presentation", "v2" } }));
    try {
        (void)runTask(profiles.fetchProfile(8));
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

TEST_F(FriendRelationshipRequestsTest, AChatPreferenceUpdateSendsOnlyItsFieldsUnderTheQuotedVersion)
{
    const QString path = QStringLiteral("/api/v1/me/friends/7/conversation_preferences");
    // The text "1" reads as true, and a pin time outweighs "pinned": false. The answer has no
    // version, which reads as 0.
    f.server.on(QStringLiteral("GET"), path,
        FakeResponse::envelope(Json { { "mute_notifications", "1" }, { "pinned", false },
            { "pinned_at", "2026-12-01T08:00:00Z" }, { "conversation_remark", nullptr } }));
    const FriendConversationPreference read = runTask(friends->fetchConversationPreference(7));
    EXPECT_TRUE(read.muteNotifications);
    EXPECT_TRUE(read.pinned) << "a pin time means pinned";
    EXPECT_EQ(read.version, 0);
    EXPECT_FALSE(read.conversationRemark);

    // An empty optional means the caller leaves that setting alone. The body is compared in full,
    // so a field sent without being asked for fails the case.
    struct Case {
        const char *name;
        std::optional<bool> mute;
        std::optional<bool> pinned;
        std::optional<QString> remark;
        QByteArray body;
    };
    // A remark of spaces is not the same as no remark: it is sent as an empty text to clear the
    // stored one. "漫漫老师" loses its leading space and the full-width one behind it.
    const Case cases[] = {
        { "pin only", std::nullopt, true, std::nullopt, R"({"pinned":true})" },
        { "mute only", false, std::nullopt, std::nullopt, R"({"mute_notifications":false})" },
        { "remark trimmed", std::nullopt, std::nullopt, QStringLiteral(" 漫漫老师\u3000"), R"({"conversation_remark":"漫漫老师"})" },
        { "remark cleared", std::nullopt, std::nullopt, QStringLiteral("  "), R"({"conversation_remark":""})" },
    };
    f.server.on(QStringLiteral("PUT"), path,
        FakeResponse::envelope(Json { { "mute_notifications", true }, { "pinned", true }, { "version", 4 },
            { "conversation_remark", "漫漫老师" } }));
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // Needed on each pass, since only() allows a single recorded request; the PUT answer
        // registered above stays in force.
        f.server.clear();
        const FriendConversationPreference saved
            = runTask(friends->updateConversationPreference(7, 3, item.mute, item.pinned, item.remark));
        EXPECT_EQ(only().method, QStringLiteral("PUT"));
        EXPECT_EQ(only().body, item.body);
        // The version 3 passed in travels as an entity tag, quotes included, so the server can
        // refuse an update based on older settings. No Idempotency-Key goes with it.
        EXPECT_EQ(only().header("If-Match"), QByteArray(R"("3")"));
        EXPECT_TRUE(only().header("Idempotency-Key").isEmpty());
        // The result carries the server's new version 4, not the 3 that was sent; a later update
        // has to use the new one.
        EXPECT_EQ(saved.version, 4);
        EXPECT_EQ(saved.conversationRemark, QStringLiteral("漫漫老师"));
    }

    // Replaces the PUT answer with a version conflict. The service's own code and message must
    // reach the caller unchanged.
    f.server.on(QStringLiteral("PUT"), path,
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "设置已更新，请刷新后重试" }, { "data", nullptr } }));
    try {
        runTask(friends->updateConversationPreference(7, 2, std::nullopt, false));
        ADD_FAILURE() << "a stale version must fail";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.code(), 40904);
        EXPECT_EQ(error.message(), QStringLiteral("设置已更新，请刷新后重试"));
    }

    // Drops the requests made so far, so that the empty list at the end speaks for the two refused
    // calls alone.
    f.server.clear();
    const QString refused = QStringLiteral("Invalid argument (friendUserId): 必须为正整数");
    EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(friends->fetchConversationPreference(0)); }), refused);
    EXPECT_EQ(
        testsupport::refusedArgumentOf([&] { runTask(friends->updateConversationPreference(-3, 1, true)); }), refused);
    EXPECT_TRUE(f.server.requests().isEmpty());
}

} // namespace

// Stands outside the unnamed namespace but can still use the fixture, because names from such a
// namespace are visible in the rest of the same translation unit.
TEST_F(FriendRelationshipRequestsTest, DecisionsAndWithdrawalsCarryTheirKeysAndYieldTheSettledRequest)
{
    // The requester id is text and must decode to 9. No nickname is given, so the counterpart gets
    // the default name.
    const Json settled = Json { { "id", 31 }, { "requester_user_id", "9" }, { "receiver_user_id", 42 },
        { "status", "accepted" } };
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/31/decisions"),
        FakeResponse::envelope(settled));
    const FriendRequestSummary accepted
        = runTask(friends->decideFriendRequest(31, QStringLiteral("accept"), QStringLiteral("decide-key")));
    EXPECT_EQ(only().body, QByteArray(R"({"decision":"accept"})"));
    EXPECT_EQ(only().header("Idempotency-Key"), QByteArray("decide-key"));
    EXPECT_EQ(accepted.requesterUserId, 9);
    EXPECT_EQ(accepted.status, QStringLiteral("accepted"));
    EXPECT_EQ(accepted.counterpartNickname, QStringLiteral("CoBo 用户"));

    f.server.clear();
    // A copy of the settled request with another status. The answer's id is still 31 while the
    // path says 32; the test compares only the status.
    Json canceled = settled;
    canceled["status"] = "canceled";
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/friend_requests/32"), FakeResponse::envelope(canceled));
    EXPECT_EQ(runTask(friends->cancelFriendRequest(32, QStringLiteral("cancel-key"))).status, QStringLiteral("canceled"));
    EXPECT_EQ(only().method, QStringLiteral("DELETE"));
    EXPECT_EQ(only().header("Idempotency-Key"), QByteArray("cancel-key"));

    // A request the other side withdrew meanwhile: the service's refusal reaches the caller with its status.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/33/decisions"),
        FakeResponse::json(409, Json { { "code", 40913 }, { "message", "该好友请求已处理" }, { "data", nullptr } }));
    try {
        runTask(friends->decideFriendRequest(33, QStringLiteral("reject"), QStringLiteral("k")));
        ADD_FAILURE() << "expected the stale request to be refused";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        // The HTTP status is kept beside the error type, so a caller can tell a conflict from
        // other business failures.
        EXPECT_EQ(error.statusCode().value_or(0), 409);
    }
}

TEST_F(FriendRelationshipRequestsTest, ContactMatchingSendsOnlyConfirmedBoundedBatchesAndKeepsTheAnswersOrder)
{
    const QString path = QStringLiteral("/api/v2/friend_contact_matches");
    const FriendContactPhone first { QStringLiteral("c1"), QStringLiteral("+8613800138000") };
    const FriendContactPhone second { QStringLiteral("c2"), QStringLiteral("+8613900139000") };
    // Refused before anything leaves the device: no numbers, more than 200, or a consent not confirmed.
    const QString refused = QStringLiteral("Invalid argument (contacts): 每批必须为 1～200 条");
    EXPECT_EQ(testsupport::refusedArgumentOf([&] { runTask(friends->matchFriendContacts({}, true)); }), refused);
    // 201 copies of one contact, one more than a batch may hold. It is refused as a whole, not cut
    // down or split.
    EXPECT_EQ(testsupport::refusedArgumentOf(
                  [&] { runTask(friends->matchFriendContacts(QList<FriendContactPhone>(201, first), true)); }),
        refused);
    // The contact list is valid here, so what stops the call is the consent: the stubbed proof
    // throws a ClientError when confirmed is false.
    EXPECT_THROW(runTask(friends->matchFriendContacts({ first }, false)), ClientError);
    EXPECT_TRUE(f.server.requests().isEmpty());

    // The answer lists c2 before c1, the reverse of the order in which the contacts are sent.
    f.server.on(QStringLiteral("POST"), path,
        FakeResponse::envelope(Json { { "items",
            Json::array({ Json { { "id", 9 }, { "client_ref", "c2" } }, Json { { "id", 7 }, { "client_ref", "c1" } } }) } }));
    const QList<FriendCandidate> matches = runTask(friends->matchFriendContacts({ first, second }, true));
    // The contacts keep the caller's order under "request", and the proof object goes unchanged
    // under "consent". That only() finds a single request here also confirms that the refused
    // batches sent nothing.
    EXPECT_EQ(only().body,
        QByteArray(R"({"request":{"contacts":[{"client_ref":"c1","phone":"+8613800138000"},)"
                   R"({"client_ref":"c2","phone":"+8613900139000"}]},"consent":{"purpose":"contact_match","accepted":true}})"));
    // Matches stay in the order of the answer, so position says nothing about which contact was
    // meant. The clientRef links a match back to its contact: id 9 belongs to c2.
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].id, 9);
    EXPECT_EQ(matches[0].clientRef, QStringLiteral("c2"));
    EXPECT_EQ(matches[1].clientRef, QStringLiteral("c1"));

    // "list" is not accepted in place of "items" here, unlike in the friend list cache. An answer
    // without "items" is an invalid response rather than a result with no matches.
    f.server.on(QStringLiteral("POST"), path, FakeResponse::envelope(Json { { "list", Json::array() } }));
    try {
        runTask(friends->matchFriendContacts({ first }, true));
        ADD_FAILURE() << "expected an answer without items to be refused";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}
