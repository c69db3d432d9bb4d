/*
 * Feeds scripted answers to the token refresh and checks the verdict each one gets, what happens
 * to the stored tokens and what the waiting request sees. The table test goes the whole way:
 * "/feed" answers 401, the installed interceptor refreshes, and the request is then retried or
 * fails. The other tests call SessionRefreshCoordinator directly, so they can read its result and
 * the refresh requests without a waiting request in between. State lives in the fixture's fake
 * session or in a store of the test's own, and the server keeps the requests that are counted
 * afterwards.
 */
#include "token_test_session.h"

#include "api/client/session_refresh_coordinator.h"

using namespace tokentest;
using testsupport::FakeResponse;
using testsupport::runTask;

namespace {

const QString kUnavailable = QStringLiteral("登录状态暂时无法恢复，请稍后重试");

// The code is passed as Json so that a row controls its type as well as its value: 0, 0.0 and "0"
// reach the client as three different things.
Json envelopeWith(const Json &code, const Json &data = nullptr)
{
    Json body { { "code", code }, { "message", "" } };
    // Null data leaves the key out of the body instead of sending a null.
    if (!data.is_null())
        body["data"] = data;
    return body;
}

// The status is not read from a result object here. It is checked through its effects: the log
// line, the clear count and the tokens left in the session.
struct AnswerCase {
    const char *name;
    FakeResponse answer;
    SessionRefreshStatus status;
    // What the waiting request fails with; none when its retry succeeds. An invalid or superseded refresh
    // hands the request its own 401.
    std::optional<HttpErrorKind> kind;
    // Checked when not empty.
    QString message;
    // The HTTP status of that failure; 0 for none.
    int requestStatus = 0;
    // Expected http= value in the log line. Only the HTTP 503 row sets it; the rows answered with
    // HTTP 401 or 403 expect 0.
    int loggedHttp = 0;
};

class RefreshAnswerTest : public TokenFixture { };

TEST_F(RefreshAnswerTest, EveryAnswerHasItsVerdictAndWaitingRequestsReceiveIt)
{
    // The body's code decides whether the session ends: 40302 does so under HTTP 200 and, as text,
    // under HTTP 403, while HTTP 403 with 40301 does not. Tokens count only with a success code,
    // so the 50001 row fails although its pair is good. Success may be 0 or the text "0", but not
    // the float 0.0. Empty, numeric or whitespace-bearing tokens are refused; a CR LF would
    // otherwise break up the header that carries the access token.
    const AnswerCase cases[] = {
        { "envelope 40302", FakeResponse::json(200, envelopeWith(40302)), SessionRefreshStatus::invalid,
            HttpErrorKind::badResponse, QString(), 401 },
        { "envelope 40101", FakeResponse::json(200, envelopeWith(40101)), SessionRefreshStatus::invalid,
            HttpErrorKind::badResponse, QString(), 401 },
        { "HTTP 401 code 40102", FakeResponse::json(401, envelopeWith(40102)), SessionRefreshStatus::invalid,
            HttpErrorKind::badResponse, QString(), 401 },
        { "HTTP 403 code text 40302", FakeResponse::json(403, envelopeWith("40302")), SessionRefreshStatus::invalid,
            HttpErrorKind::badResponse, QString(), 401 },
        { "HTTP 503", FakeResponse::json(503, envelopeWith(50300)), SessionRefreshStatus::unavailable,
            HttpErrorKind::badResponse, QString(), 503, 503 },
        { "HTTP 403 another code", FakeResponse::json(403, envelopeWith(40301)), SessionRefreshStatus::unavailable,
            HttpErrorKind::connectionError, kUnavailable },
        { "another envelope code", FakeResponse::json(200, envelopeWith(50001, refreshedData())),
            SessionRefreshStatus::unavailable, HttpErrorKind::connectionError, kUnavailable },
        { "code 0 with empty refresh_token", FakeResponse::envelope(refreshedData(kAccessTwo, QString())),
            SessionRefreshStatus::unavailable, HttpErrorKind::connectionError, kUnavailable },
        { "code 0 with numeric tokens",
            FakeResponse::json(200, envelopeWith(0, Json { { "access_token", 7 }, { "refresh_token", 8 } })),
            SessionRefreshStatus::unavailable, HttpErrorKind::connectionError, kUnavailable },
        { "code 0 with CR LF in the access token",
            FakeResponse::envelope(refreshedData(QStringLiteral("a2\r\nX-Injected: 1"))),
            SessionRefreshStatus::unavailable, HttpErrorKind::connectionError, kUnavailable },
        { "code 0 with a space in the refresh token",
            FakeResponse::envelope(refreshedData(kAccessTwo, QStringLiteral("r 2"))), SessionRefreshStatus::unavailable,
            HttpErrorKind::connectionError, kUnavailable },
        { "code 0.0", FakeResponse::json(200, envelopeWith(0.0, refreshedData())), SessionRefreshStatus::unavailable,
            HttpErrorKind::connectionError, kUnavailable },
        { "body not an object", FakeResponse::raw(200, "<html>维护中</html>"), SessionRefreshStatus::unavailable,
            HttpErrorKind::connectionError, kUnavailable },
        { "code text 0", FakeResponse::json(200, envelopeWith("0", refreshedData())), SessionRefreshStatus::refreshed,
            std::nullopt, QString() },
    };
    // The first access token gets a 401, which starts the refresh, and a retry succeeds only if it
    // carries the new token.
    serveFeedForSecondToken();
    // Installed once for all rows, since each call adds another interceptor to the same client.
    install();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Rows share one session, and an invalid row leaves it without tokens, so the first pair
        // is put back before the next request. The counters, log lines and recorded requests start
        // afresh too, because the checks below expect the numbers of a single row.
        session.tokens = firstTokens();
        session.clearCount = 0;
        logs.clear();
        server.clear();
        answerRefresh(row.answer);

        auto task = client().request(QStringLiteral("/feed"));
        if (row.kind) {
            const auto error = failureOf<HttpError>(std::move(task));
            EXPECT_EQ(error.kind(), *row.kind);
            if (!row.message.isEmpty()) {
                EXPECT_EQ(error.message(), row.message);
            }
            // A failure without a status reads as 0, the default of requestStatus.
            EXPECT_EQ(error.statusCode().value_or(0), row.requestStatus);
            // Re-targeted at the waiting request, whatever the refresh's own request was.
            EXPECT_EQ(error.requestOptions().path, QStringLiteral("/feed"));
        } else {
            EXPECT_EQ(runTask(std::move(task)).statusCode, 200);
        }

        // One refresh per row: an unusable answer is not asked for again, and a successful retry
        // does not start another refresh.
        EXPECT_EQ(requestsTo(kRefreshPath).size(), 1);
        // Only the invalid verdict clears the store. After a refreshed or unavailable one the
        // session still has tokens.
        const bool ended = row.status == SessionRefreshStatus::invalid;
        EXPECT_EQ(session.clearCount, ended ? 1 : 0);
        EXPECT_EQ(session.tokens.has_value(), !ended);
        if (row.status == SessionRefreshStatus::unavailable) {
            EXPECT_EQ(session.tokens, firstTokens()) << "an unusable answer keeps the stored tokens";
        }
        // The whole list is compared, so a second recovery line would fail as well. The 503 row
        // expects http=503, the 40302 row http=0.
        EXPECT_EQ(recoveryLines(),
            QStringList { QStringLiteral("refresh_result status=%1 http=%2")
                              .arg(sessionRefreshStatusName(row.status))
                              .arg(row.loggedHttp) });
    }
}

TEST_F(RefreshAnswerTest, NetworkFailureIsUnavailableWithTheClientsOwnError)
{
    // The server never answers, so this short timeout is what ends the request. It is set before
    // install(), the first use of the client here.
    options.receiveTimeout = std::chrono::milliseconds(30);
    answerRefresh(FakeResponse::never());
    install();

    // The temporary coordinator lives until the full expression ends, so it outlasts the task that
    // runTask completes.
    const SessionRefreshResult result = runTask(SessionRefreshCoordinator(&client(), session.store()).refresh());
    EXPECT_EQ(result.status, SessionRefreshStatus::unavailable);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), HttpErrorKind::receiveTimeout);
    EXPECT_EQ(session.tokens, firstTokens());
}

// Covers both ways of having nothing to send: no tokens at all, and an access token with an empty
// refresh token.
TEST_F(RefreshAnswerTest, NothingToRefreshIsSupersededWithoutSending)
{
    install();
    for (const auto &tokens : { std::optional<AuthTokenSnapshot>(),
             std::optional(AuthTokenSnapshot { kAccessOne, QString(), QStringLiteral("entry_home"), std::nullopt }) }) {
        session.tokens = tokens;
        SessionRefreshCoordinator coordinator(&client(), session.store());
        EXPECT_EQ(runTask(coordinator.refresh()).status, SessionRefreshStatus::superseded);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RefreshAnswerTest, PlainStoreKeepsOneRequestIdPerRefreshTokenAndSavesTheNewPair)
{
    auto store = std::make_shared<PlainTokenStore>();
    store->tokens = firstTokens();
    install(store);
    SessionRefreshCoordinator coordinator(&client(), store);

    // Two failed tries leave the first pair in the store, so the third refresh sends the same
    // refresh token again.
    answerRefresh(FakeResponse::json(503, Json::object()));
    EXPECT_EQ(runTask(coordinator.refresh()).status, SessionRefreshStatus::unavailable);
    EXPECT_EQ(runTask(coordinator.refresh()).status, SessionRefreshStatus::unavailable);

    Json data = refreshedData();
    data["next_step"] = "complete_profile";
    answerRefresh(FakeResponse::envelope(data));
    EXPECT_EQ(runTask(coordinator.refresh()).status, SessionRefreshStatus::refreshed);
    // The server repeats its answer, but the store now holds the second pair, so this request
    // carries kRefreshTwo and needs a new id.
    EXPECT_EQ(runTask(coordinator.refresh()).status, SessionRefreshStatus::refreshed);

    const auto refreshes = requestsTo(kRefreshPath);
    ASSERT_EQ(refreshes.size(), 4);
    const auto idOf = [&refreshes](int i) { return (*refreshes[i].json)["refresh_request_id"]; };
    EXPECT_EQ(idOf(0), idOf(1));
    EXPECT_EQ(idOf(1), idOf(2));
    EXPECT_NE(idOf(2), idOf(3));
    EXPECT_EQ((*refreshes[3].json)["refresh_token"], kRefreshTwo.toStdString());
    // Only the two successful refreshes save. The answer names no user, so "u1" is carried over
    // from the earlier snapshot, while next_step replaces "entry_home".
    ASSERT_EQ(store->saved.size(), 2);
    EXPECT_EQ(store->saved[0],
        (AuthTokenSnapshot { kAccessTwo, kRefreshTwo, QStringLiteral("complete_profile"), QStringLiteral("u1") }));
    EXPECT_EQ(store->clearCount, 0);
}

} // namespace
