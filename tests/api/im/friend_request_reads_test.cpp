/*
 * Runs the friend-request reads of the network repository against a fake server and checks the
 * query sent, the decoding of a page and the ways a read is stopped. The fixture passes the
 * repository a scope callback that reads a member of the test, so a test can end or switch the
 * session at any moment, even while the server is answering. A read checks that scope before
 * sending and again once the answer is there. The caller's own cancel token is a separate way to
 * stop it.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/im/friend_request_summary.h"
#include "api/im/network_friend_repository.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "models/common/cursor_page.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

const QString kFriendRequestReadsPath = QStringLiteral("/api/v1/friend_requests");

// The friend-request lists as the repository reads them, for a session that can end or change mid-request.
class FriendRequestReadsTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture f;
    // The lambda in SetUp reads this member whenever the repository asks, so assigning here
    // changes the session at once and reset() means there is none.
    std::optional<SessionIdentity> scope = SessionIdentity { 1, QStringLiteral("42") };
    std::unique_ptr<FriendRepository> friends;

    void SetUp() override
    {
        FriendRepositoryDependencies deps;
        deps.client = f.client();
        deps.httpClient = f.settings.httpClient;
        deps.cache = std::make_shared<SharedPreferencesFriendListCacheStore>(
            std::make_shared<InMemoryPreferencesStore>(), f.clock);
        // No token is needed in these tests: whether the session still holds is decided by scope
        // alone.
        deps.accessToken = []() -> std::optional<QString> { return std::nullopt; };
        deps.scope = [this] { return scope; };
        deps.cancelToken = CancelToken::create();
        friends = std::make_unique<NetworkFriendRepository>(std::move(deps));
    }

    // Passes only if the call throws the cancelled error with the session text. A call that
    // returns normally is reported as a failure, and an exception of another type leaves the
    // helper.
    static void expectCancelledBySession(const std::function<void()> &call)
    {
        try {
            call();
            ADD_FAILURE() << "expected the session's end to stop the read";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
            EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束或切换，已停止好友查询"));
        }
    }
};

TEST_F(FriendRequestReadsTest, EachDirectionSendsItsQueryInOrderAndTheCursorOnlyWhenNotBlank)
{
    f.server.on(
        QStringLiteral("GET"), kFriendRequestReadsPath, FakeResponse::envelope(Json { { "items", Json::array() } }));
    // The limit of 50 is sent although no caller passes it. A cursor of two blanks is left out
    // just like nullopt, while " 120 " is trimmed and goes between direction and limit as
    // cursor=120.
    const struct {
        const char *direction;
        std::optional<QString> cursor;
        const char *query;
    } cases[] = {
        { "incoming", std::nullopt, "direction=incoming&limit=50" },
        { "outgoing", QStringLiteral("  "), "direction=outgoing&limit=50" },
        { "incoming", QStringLiteral(" 120 "), "direction=incoming&cursor=120&limit=50" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        // Forgets the previous case's request so that the count below is 1 each time; the route
        // registered before the loop has to stay in force.
        f.server.clear();
        (void)runTask(friends->fetchFriendRequests(QString::fromLatin1(c.direction), c.cursor));
        ASSERT_EQ(f.server.requests().size(), 1);
        EXPECT_EQ(f.server.requests().back().method, QStringLiteral("GET"));
        EXPECT_EQ(f.server.requests().back().rawQuery, QString::fromLatin1(c.query));
    }
}

TEST_F(FriendRequestReadsTest, APageDecodesLenientlyAndSkipsEntriesThatAreNotObjects)
{
    // Uses the looser forms the decoder accepts: the array sits under "list" instead of "items",
    // the first id is the string "31", and next_cursor is a number.
    f.server.on(QStringLiteral("GET"), kFriendRequestReadsPath,
        FakeResponse::envelope(Json {
            { "list",
                Json::array({ Json { { "id", "31" }, { "requester_user_id", 7 }, { "receiver_user_id", 42 },
                                  { "counterpart_nickname", "小林" }, { "counterpart_avatar_url", "https://img/7.png" },
                                  { "request_message", "你好" }, { "status", "rejected" } },
                    "not an object", Json { { "id", 32 } } }) },
            { "next_cursor", 32 }, { "has_more", true } }));
    const CursorPage<FriendRequestSummary> page = runTask(friends->fetchFriendRequests(QStringLiteral("incoming")));
    // Three entries went in. The string is skipped without failing the page, so the object with id
    // 32 moves up to index 1.
    ASSERT_EQ(page.items.size(), 2);
    const FriendRequestSummary &first = page.items[0];
    EXPECT_EQ(first.id, 31);
    EXPECT_EQ(first.requesterUserId, 7);
    EXPECT_EQ(first.receiverUserId, 42);
    EXPECT_EQ(first.counterpartNickname, QStringLiteral("小林"));
    EXPECT_EQ(first.counterpartAvatarUrl, QStringLiteral("https://img/7.png"));
    EXPECT_EQ(first.requestMessage, QStringLiteral("你好"));
    EXPECT_FALSE(first.isPending());
    // A bare request: the defaults.
    const FriendRequestSummary &bare = page.items[1];
    EXPECT_EQ(bare.counterpartNickname, QStringLiteral("CoBo 用户"));
    EXPECT_TRUE(bare.requestMessage.isEmpty());
    // The entry carries no status, and a missing status counts as pending.
    EXPECT_TRUE(bare.isPending());
    EXPECT_EQ(page.nextCursor, QStringLiteral("32"));
    EXPECT_TRUE(page.hasMore);
}

TEST_F(FriendRequestReadsTest, NoSessionSendsNothingAndAnAnswerForAnEndedSessionIsDropped)
{
    scope.reset();
    expectCancelledBySession([this] { (void)runTask(friends->fetchFriendRequests(QStringLiteral("incoming"))); });
    EXPECT_TRUE(f.server.requests().isEmpty());

    scope = SessionIdentity { 1, QStringLiteral("42") };
    // The session changes while the server is answering: the request was sent for user "42", and
    // its reply arrives when user "43" is signed in, so even a well-formed page is thrown away.
    f.server.on(QStringLiteral("GET"), kFriendRequestReadsPath, [this](const RecordedRequest &) {
        scope = SessionIdentity { 2, QStringLiteral("43") };
        return FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 1 } } }) } });
    });
    expectCancelledBySession([this] { (void)runTask(friends->fetchFriendRequests(QStringLiteral("outgoing"))); });
    // The count covers both calls: none from the call without a session and one from the call
    // whose answer was dropped.
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST_F(FriendRequestReadsTest, TheCallersTokenCancelsTheRead)
{
    f.server.on(QStringLiteral("GET"), kFriendRequestReadsPath, FakeResponse::never());
    const CancelTokenPtr token = CancelToken::create();
    // The task is kept and not awaited yet. It starts running as soon as it is created, so the
    // request can go out while the test still has the token to cancel.
    auto reading = friends->fetchFriendRequests(QStringLiteral("incoming"), std::nullopt, token);
    testsupport::runUntil([this] { return f.server.requests().size() == 1; });
    token->cancel(QStringLiteral("page disposed"));
    // Awaiting the kept task brings out its failure, which without the cancel would never come
    // from a server that does not answer.
    EXPECT_THROW((void)runTask(std::move(reading)), ApiException);
}

} // namespace
