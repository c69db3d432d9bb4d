/*
 * Tests how the network friend repository combines server replies with its stored friend list.
 * Each fetch takes the account from the access token and the session from a scope callback, and
 * both are members the tests may change, even during a request. With a usable account, pages are
 * stored together with their ETag, and a later 304 is answered from that store. The remaining
 * tests cover a 304 with nothing stored, a token without an account, the error texts and an
 * account switch in mid-request.
 */
#include "api/im/network_friend_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/im/friend_summary.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "models/common/cursor_page.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/cursor_page.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kFriendsPath = QStringLiteral("/api/v1/friends");

// Builds a token of three parts with the payload in the middle as base64url without padding. For
// {"sub":42} the result is h.eyJzdWIiOjQyfQ.s, where the outer parts are mere fillers.
QString friendToken(const QByteArray &payload)
{
    return QStringLiteral("h.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".s");
}

class NetworkFriendRepositoryTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture f;
    // Kept as a member so that a test can look at the raw keys, while the cache below works on the
    // same store.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<SharedPreferencesFriendListCacheStore> cache
        = std::make_shared<SharedPreferencesFriendListCacheStore>(preferences, f.clock);
    // The account in this token matches the user id in scope; tests change the one or the other to
    // break that agreement.
    QString token = friendToken(R"({"sub":42})");
    std::optional<SessionIdentity> scope = SessionIdentity { 1, QStringLiteral("42") };
    std::unique_ptr<NetworkFriendRepository> repository;

    void SetUp() override
    {
        FriendRepositoryDependencies deps;
        deps.client = f.client();
        deps.httpClient = f.settings.httpClient;
        deps.cache = cache;
        deps.accessToken = [this]() -> std::optional<QString> { return token; };
        deps.scope = [this] { return scope; };
        deps.cancelToken = CancelToken::create();
        repository = std::make_unique<NetworkFriendRepository>(std::move(deps));
    }

    // Answers in order; the last answer repeats.
    void answer(QList<FakeResponse> responses)
    {
        // The handler outlives this method and therefore shares ownership of the queue. With two
        // answers, the first request removes one and the size drops to 1, after which first() is
        // returned without removing it. The list must not be empty.
        auto queue = std::make_shared<QList<FakeResponse>>(std::move(responses));
        f.server.on(QStringLiteral("GET"), kFriendsPath,
            [queue](const RecordedRequest &) { return queue->size() > 1 ? queue->takeFirst() : queue->first(); });
    }

    // Hands the thrown error back as a value. If the fetch succeeds, the test is marked as failed
    // and an error of type unknown is returned so that the caller can go on.
    ApiException failure()
    {
        try {
            (void)testsupport::runTask(repository->fetchFriends(std::nullopt, std::nullopt));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "expected an ApiException";
        return ApiException(ApiExceptionType::unknown, QString());
    }
};

TEST_F(NetworkFriendRepositoryTest, AnEtagIsStoredAndA304IsServedFromTheCache)
{
    const Json page
        = cursorPage(Json::array({ Json { { "friend_user_id", "7" }, { "im_user_id", "im_7" } } }), "c2");
    answer({ FakeResponse::envelope(page).withHeader("ETag", " \"v1\" "), FakeResponse::raw(304, QByteArray()) });

    // The blank cursor is dropped and the keyword trimmed, so this call and the next one, with no
    // cursor and a plain keyword, lead to the same cache entry. In the query the keyword appears
    // as its three UTF-8 bytes, percent-encoded.
    const CursorPage<FriendSummary> fresh
        = testsupport::runTask(repository->fetchFriends(QStringLiteral(" "), QStringLiteral(" 王 ")));
    ASSERT_EQ(fresh.items.size(), 1);
    // The server sent no nickname, so the default text is filled in.
    EXPECT_EQ(fresh.items.first().nickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("keyword=%E7%8E%8B&limit=50"));
    EXPECT_FALSE(f.server.requests().first().hasHeader("If-None-Match"));

    const CursorPage<FriendSummary> cached
        = testsupport::runTask(repository->fetchFriends(std::nullopt, QStringLiteral("王")));
    // The 304 had an empty body, so the items and the cursor can only have come from the cache.
    EXPECT_EQ(cached.items, fresh.items);
    EXPECT_EQ(cached.nextCursor, QStringLiteral("c2"));
    // The spaces around the ETag are gone, but its quotes belong to the value and are sent back.
    EXPECT_EQ(f.server.requests().last().header("If-None-Match"), QByteArray("\"v1\""));
}

TEST_F(NetworkFriendRepositoryTest, A304WithoutAnEntryIsRepeatedOnceThenFails)
{
    // Nothing is stored yet, so the 304 refers to a page the repository does not have. It asks a
    // second time, gets 304 again and gives up, which makes two requests.
    answer({ FakeResponse::raw(304, QByteArray()) });
    const ApiException error = failure();
    EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(error.message(), QStringLiteral("好友列表缓存状态异常，请重新加载"));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kFriendsPath), 2);
}

TEST_F(NetworkFriendRepositoryTest, AnAnswerWithoutEtagIsStoredWithoutOne)
{
    answer({ FakeResponse::envelope(cursorPage(Json::array())) });
    (void)testsupport::runTask(repository->fetchFriends(std::nullopt, std::nullopt));
    (void)testsupport::runTask(repository->fetchFriends(std::nullopt, std::nullopt));
    EXPECT_FALSE(f.server.requests().last().hasHeader("If-None-Match"));
    // Reads the store directly. The key has to equal the one the repository used: account 42 from
    // the token, no cursor or keyword, and the default limit of 50.
    const auto entry = testsupport::runTask(cache->read(FriendListCacheRequest { 42, {}, {}, 50 }));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->etag);
}

TEST_F(NetworkFriendRepositoryTest, ATokenWithoutAccountBypassesTheCache)
{
    // A sub of 0 does not count as an account, so there is nothing to store a page under.
    token = friendToken(R"({"sub":0})");
    // The bare 5 among the items is skipped and the object kept, hence one item below. The ETag is
    // there to show that it is neither stored nor sent back.
    answer({ FakeResponse::envelope(cursorPage(Json::array({ Json { { "friend_user_id", 3 } }, 5 })))
                 .withHeader("ETag", "x") });
    const CursorPage<FriendSummary> page = testsupport::runTask(repository->fetchFriends(std::nullopt, std::nullopt));
    EXPECT_EQ(page.items.size(), 1);
    (void)testsupport::runTask(repository->fetchFriends(std::nullopt, std::nullopt));
    EXPECT_FALSE(f.server.requests().last().hasHeader("If-None-Match"));
    EXPECT_TRUE(preferences->keys().isEmpty());
}

TEST_F(NetworkFriendRepositoryTest, FailuresMapToTheFriendListTexts)
{
    // This reply is built without cursorPage() and is rejected as a whole instead of being read as
    // an empty page.
    answer({ FakeResponse::envelope(Json { { "items", Json::array({ 1 }) } }) });
    EXPECT_EQ(failure().message(), QStringLiteral("服务器返回的好友列表格式异常"));

    // The HTTP status is 200, yet the code 40010 makes this a business failure. Its message is
    // blank, so a general text takes its place, while the trace id is kept.
    answer({ FakeResponse::json(200, Json { { "code", 40010 }, { "message", "  " }, { "trace_id", "t-9" } }) });
    const ApiException business = failure();
    EXPECT_EQ(business.type(), ApiExceptionType::business);
    EXPECT_EQ(business.code(), 40010);
    EXPECT_EQ(business.message(), QStringLiteral("请求失败，请稍后重试"));
    EXPECT_EQ(business.traceId(), QStringLiteral("t-9"));

    scope.reset();
    // Drops the requests recorded so far, so that an empty list proves the call without a session
    // sent nothing.
    f.server.clear();
    EXPECT_EQ(failure().type(), ApiExceptionType::cancelled);
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST_F(NetworkFriendRepositoryTest, AnAccountSwitchDuringTheRequestClearsTheAskingAccount)
{
    // The token moves from account 42 to 43 while the request is in flight. The scope stays as it
    // was, so the switch can be noticed only through the token.
    f.server.on(QStringLiteral("GET"), kFriendsPath, [this](const RecordedRequest &) {
        token = friendToken(R"({"sub":43})");
        return FakeResponse::envelope(cursorPage(Json::array()));
    });
    const ApiException error = failure();
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_EQ(error.message(), QStringLiteral("登录账号已切换，请重新加载好友列表"));
    testsupport::drainEvents();
    // The account id is part of each stored key, so no key with "_42" may be left for the account
    // that asked.
    for (const QString &key : preferences->keys())
        EXPECT_FALSE(key.contains(QStringLiteral("_42"))) << key.toStdString();
}

} // namespace
