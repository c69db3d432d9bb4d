/*
 * Runs the token interceptor against a fake server and checks when a rejected request leads to a
 * token refresh, a retry, a cancel or the plain error. A test sets the server's answers, calls
 * install(), sends requests through client(), and then compares the recorded requests with the
 * session's tokens and generation. The Authorization header tells a first attempt from its retry.
 * Several tests change the session while a request or a refresh is still open, so delayed answers
 * and the order of those steps matter.
 */
#include "token_test_session.h"

using namespace tokentest;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

// The header values before and after a refresh; comparing against them shows which token a request
// was sent with.
const QByteArray kBearerOne = QByteArray("Bearer ") + kAccessOne.toUtf8();
const QByteArray kBearerTwo = QByteArray("Bearer ") + kAccessTwo.toUtf8();

int countWithBearer(const QList<testsupport::RecordedRequest> &requests, const QByteArray &bearer)
{
    return int(std::count_if(requests.cbegin(), requests.cend(),
        [&bearer](const auto &request) { return request.header("Authorization") == bearer; }));
}

class AuthTokenInterceptorTest : public TokenFixture { };

TEST_F(AuthTokenInterceptorTest, ConcurrentRejectionsShareOneRefreshAndRetryWithTheNewToken)
{
    serveFeedForSecondToken();
    // The delay keeps the refresh open long enough for the other rejections to arrive and join it.
    answerRefresh(FakeResponse::envelope(refreshedData()).withDelay(40));
    install();

    // A QCoro task starts running when it is created, so all three requests are out before the
    // first one is awaited.
    auto first = client().request(QStringLiteral("/feed"));
    auto second = client().request(QStringLiteral("/feed"));
    auto third = client().request(QStringLiteral("/feed"));
    EXPECT_EQ(runTask(std::move(first)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(second)).statusCode, 200);
    EXPECT_EQ(runTask(std::move(third)).statusCode, 200);

    const auto refreshes = requestsTo(kRefreshPath);
    ASSERT_EQ(refreshes.size(), 1);
    // The refresh itself goes without the access token; the refresh token travels in the body.
    EXPECT_FALSE(refreshes[0].hasHeader("Authorization"));
    // The session stores the request id under the refresh token it was made for, and the body
    // below must carry that same id.
    const QString requestId = session.persistedRequestIds.value(kRefreshOne);
    ASSERT_FALSE(requestId.isEmpty());
    EXPECT_EQ(refreshes[0].body,
        QStringLiteral(R"({"refresh_request_id":"%1","refresh_token":"%2"})").arg(requestId, kRefreshOne).toUtf8());

    const auto feeds = requestsTo(kFeedPath);
    // Three first attempts with the old token plus three retries with the new one.
    EXPECT_EQ(feeds.size(), 6);
    EXPECT_EQ(countWithBearer(feeds, kBearerOne), 3);
    EXPECT_EQ(countWithBearer(feeds, kBearerTwo), 3);

    // Same user: the tokens move on, the identity stays.
    const AuthTokenSnapshot expected { kAccessTwo, kRefreshTwo, QStringLiteral("entry_home"), QStringLiteral("u1") };
    EXPECT_EQ(session.tokens, expected);
    // A refresh for the same user leaves the generation alone; an answer for another user raises
    // it by one, as RefreshAnswerForAnotherUserCancelsTheRetry checks.
    EXPECT_EQ(session.generation, 1);
    EXPECT_EQ(recoveryLines(), QStringList { QStringLiteral("refresh_result status=refreshed http=0") });
    // None of the four tokens, old or new, may appear in a log line.
    for (const auto &entry : logs.entries()) {
        for (const QString &secret : { kAccessOne, kRefreshOne, kAccessTwo, kRefreshTwo })
            EXPECT_FALSE(entry.line.contains(secret)) << entry.line.toStdString();
    }
}

// A refresh needs status 401 together with a matching code. Each row misses one of the two: the
// first three have the status without such a code, the last has code 40102 under status 403.
TEST_F(AuthTokenInterceptorTest, RejectionsThatAreNotAnExpiredTokenPassOnWithoutRefresh)
{
    const struct {
        const char *name;
        FakeResponse answer;
    } cases[] = {
        { "401 with another code", FakeResponse::json(401, Json { { "code", 40001 } }) },
        { "401 without code", FakeResponse::json(401, Json { { "message", "未登录" } }) },
        { "401 with an empty body", FakeResponse::raw(401, QByteArray()) },
        { "403 with code 40102", FakeResponse::json(403, Json { { "code", 40102 } }) },
    };
    // A working refresh answer is in place, so an unwanted refresh would succeed and show up in
    // the counts instead of failing unnoticed.
    answerRefresh(FakeResponse::envelope(refreshedData()));
    install();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Drops the requests of the previous row, so the count of 1 below holds for each row.
        server.clear();
        server.on(QStringLiteral("GET"), kFeedPath, row.answer);

        const auto error = failureOf<HttpError>(client().request(QStringLiteral("/feed")));
        EXPECT_EQ(error.kind(), HttpErrorKind::badResponse);
        EXPECT_EQ(error.statusCode(), row.answer.status);
        EXPECT_EQ(requestsTo(kFeedPath).size(), 1);
        EXPECT_TRUE(requestsTo(kRefreshPath).isEmpty());
    }
    EXPECT_EQ(session.tokens, firstTokens());
}

TEST_F(AuthTokenInterceptorTest, RequestSentWithAnOlderTokenIsRetriedWithoutRefresh)
{
    // The delay holds the rejection back until the session's tokens have been replaced below.
    serveFeedForSecondToken(30);
    answerRefresh(FakeResponse::envelope(refreshedData()));
    install();

    // The request has already taken the first token when this line returns, which feeds[0]
    // confirms.
    auto task = client().request(QStringLiteral("/feed"));
    // Another refresh replaced the tokens while this request was out.
    session.tokens = AuthTokenSnapshot { kAccessTwo, kRefreshTwo, QStringLiteral("entry_home"), QStringLiteral("u1") };
    EXPECT_EQ(runTask(std::move(task)).statusCode, 200);

    // The rejected token is no longer the session's current one, so the retry can use the second
    // token at once.
    EXPECT_TRUE(requestsTo(kRefreshPath).isEmpty());
    const auto feeds = requestsTo(kFeedPath);
    ASSERT_EQ(feeds.size(), 2);
    EXPECT_EQ(feeds[0].header("Authorization"), kBearerOne);
    EXPECT_EQ(feeds[1].header("Authorization"), kBearerTwo);
}

TEST_F(AuthTokenInterceptorTest, RetryThatFailsAgainIsPassedOnWithoutSecondRefresh)
{
    // Rejects the feed whatever token is sent, so the retry after a successful refresh fails as
    // well.
    server.on(QStringLiteral("GET"), kFeedPath, FakeResponse::json(401, Json { { "code", 40101 } }));
    answerRefresh(FakeResponse::envelope(refreshedData()));
    install();

    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/feed")));
    EXPECT_EQ(error.statusCode(), 401);
    // The retry carries this flag in its request options, and the error that reaches the caller is
    // the one from the retry.
    EXPECT_TRUE(error.requestOptions().extraFlag(AuthTokenInterceptor::kRetriedKey));
    // One refresh and two feed requests: the second rejection must not start the cycle again, or a
    // server that keeps answering 401 would cause an endless loop.
    EXPECT_EQ(requestsTo(kRefreshPath).size(), 1);
    const auto feeds = requestsTo(kFeedPath);
    ASSERT_EQ(feeds.size(), 2);
    EXPECT_EQ(feeds[1].header("Authorization"), kBearerTwo);
}

// A failure that arrives after sign-out is reported as a cancel, whatever its status. The 503 row
// would not lead to a refresh in any case; the 401 row would, if the session were still there.
TEST_F(AuthTokenInterceptorTest, FailureAfterTheSessionChangedBecomesSessionSwitchedCancel)
{
    const struct {
        const char *name;
        FakeResponse answer;
    } cases[] = {
        { "server error", FakeResponse::json(503, Json { { "code", 50300 } }) },
        { "expired token", FakeResponse::json(401, Json { { "code", 40102 } }) },
    };
    answerRefresh(FakeResponse::envelope(refreshedData()));
    install();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The previous row signed out and left no tokens, so each row starts by signing in again.
        session.tokens = firstTokens();
        server.on(QStringLiteral("GET"), kFeedPath, FakeResponse(row.answer).withDelay(30));

        auto task = client().request(QStringLiteral("/feed"));
        // The request is already out with the old token, and its delayed answer arrives only after
        // this.
        session.signOut();
        const auto error = failureOf<HttpError>(std::move(task));
        EXPECT_EQ(error.kind(), HttpErrorKind::cancel);
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已切换"));
    }
    EXPECT_TRUE(requestsTo(kRefreshPath).isEmpty());
}

// Unlike a sign-out before the rejection arrives, which gives a cancel, a sign-out while the
// refresh is open gives the waiting request its original 401.
TEST_F(AuthTokenInterceptorTest, SignOutDuringTheRefreshHandsTheWaitingRequestItsOwnRejection)
{
    serveFeedForSecondToken();
    answerRefresh(FakeResponse::envelope(refreshedData()).withDelay(40));
    install();

    auto task = client().request(QStringLiteral("/feed"));
    // Waits until the refresh request has reached the server, so the sign-out falls between that
    // request and its delayed answer.
    runUntil([this] { return !requestsTo(kRefreshPath).isEmpty(); });
    session.signOut();
    const auto error = failureOf<HttpError>(std::move(task));
    EXPECT_EQ(error.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(error.statusCode(), 401);
    // The late refresh answer holds valid tokens, but they must not bring the signed-out session
    // back.
    EXPECT_FALSE(session.tokens.has_value());
    EXPECT_EQ(requestsTo(kFeedPath).size(), 1);
    // The refresh is logged as superseded, not refreshed, although the server answered it with a
    // good envelope.
    EXPECT_EQ(recoveryLines(), QStringList { QStringLiteral("refresh_result status=superseded http=0") });
}

TEST_F(AuthTokenInterceptorTest, AnonymousRequestGoesWithoutTokenAndItsRejectionPassesOn)
{
    // The status and code are a pair that does start a refresh on an ordinary request, so only the
    // anonymous flag holds it back here.
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
        FakeResponse::json(401, Json { { "code", 40101 } }));
    answerRefresh(FakeResponse::envelope(refreshedData()));
    install();

    RequestOverrides overrides;
    // The lower-case name checks that a token header set by the caller is removed too, whatever
    // its case.
    overrides.headers.set(QStringLiteral("authorization"), QStringLiteral("Bearer set-by-caller"));
    overrides.extra[AuthTokenInterceptor::kAnonymousKey] = true;
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/auth/login"), QStringLiteral("POST"),
        Json { { "phone", "13800000000" } }, Json::object(), overrides));
    EXPECT_EQ(error.statusCode(), 401);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));
    EXPECT_TRUE(requestsTo(kRefreshPath).isEmpty());
}

// An answer for another user is still taken into the session, but the waiting request belongs to
// the old user, so it is cancelled instead of being sent again with the new user's token.
TEST_F(AuthTokenInterceptorTest, RefreshAnswerForAnotherUserCancelsTheRetry)
{
    const struct {
        const char *name;
        const char *userId;
        bool switched;
    } cases[] = {
        { "same user", "u1", false },
        { "another user", "u2", true },
    };
    serveFeedForSecondToken();
    // Holds for both rows, so the retry and the cancel are each checked with a callback that
    // throws.
    userCallbackThrows = true;
    install();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        session.tokens = firstTokens();
        // The generation carries over from row to row, so the checks compare with this value
        // instead of a fixed number.
        const qint64 generation = session.generation;
        userSnapshots.clear();
        Json data = refreshedData();
        data["user"] = Json { { "id", row.userId }, { "nickname", "小帆" } };
        answerRefresh(FakeResponse::envelope(data));

        auto task = client().request(QStringLiteral("/feed"));
        if (row.switched) {
            const auto error = failureOf<HttpError>(std::move(task));
            EXPECT_EQ(error.kind(), HttpErrorKind::cancel);
            EXPECT_EQ(error.message(), QStringLiteral("登录会话已切换"));
            EXPECT_EQ(session.generation, generation + 1);
        } else {
            EXPECT_EQ(runTask(std::move(task)).statusCode, 200);
            EXPECT_EQ(session.generation, generation);
        }
        // The callback runs once per refresh and receives the user from the refresh answer, also
        // when that user differs.
        ASSERT_EQ(userSnapshots.size(), 1);
        EXPECT_EQ(userSnapshots[0].value("id", ""), row.userId);
        EXPECT_EQ(session.tokens->userId, QString::fromLatin1(row.userId));
        // A user callback that throws leaves the verdict alone.
        EXPECT_EQ(recoveryLines().last(), QStringLiteral("refresh_result status=refreshed http=0"));
    }
}

TEST_F(AuthTokenInterceptorTest, InterruptedRefreshRepeatsItsRequestIdAfterRestart)
{
    serveFeedForSecondToken();
    // The refresh request is recorded but never answered, so the client cannot know whether the
    // server has already used up the refresh token.
    answerRefresh(FakeResponse::never());
    install();
    auto lost = client().request(QStringLiteral("/feed"));
    runUntil([this] { return !requestsTo(kRefreshPath).isEmpty(); });
    // The process dies before the answer: the client goes and the session is restored from the store.
    destroyClient();
    // Destroying the client must end the open request with an HttpError; it may not hang or fail
    // with another type.
    EXPECT_NO_THROW((void)failureOf<HttpError>(std::move(lost)));
    ASSERT_EQ(session.tokens, firstTokens());

    answerRefresh(FakeResponse::envelope(refreshedData()));
    // The new client works on the same session, which still holds the first tokens and the request
    // id stored for that refresh token.
    install();
    EXPECT_EQ(runTask(client().request(QStringLiteral("/feed"))).statusCode, 200);

    const auto refreshes = requestsTo(kRefreshPath);
    // The server's record spans both clients: one refresh from each.
    ASSERT_EQ(refreshes.size(), 2);
    ASSERT_TRUE(refreshes[0].json && refreshes[1].json);
    // Repeating the id with the same refresh token marks the second request as the same refresh,
    // not a new one.
    EXPECT_EQ((*refreshes[0].json)["refresh_request_id"], (*refreshes[1].json)["refresh_request_id"]);
    EXPECT_EQ((*refreshes[1].json)["refresh_token"], kRefreshOne.toStdString());
}

} // namespace
