/*
 * Tests what the app adds around its HTTP client: fixed headers and request ids, the order of the
 * interceptors, the log line, and the report of answered requests. It also covers the guard for
 * companion requests and the loader of the App Store statement. Both take a SessionContinuity,
 * remember the session when they start and give up if it changed while they waited. FakeSession
 * and the two small coroutines below make such a change happen in the middle of a wait.
 */
#include "network_client_fixture.h"

#include "api/client/app_transaction_loader.h"
#include "api/client/companion_request_guard.h"
#include "api/client/safe_network_log_interceptor.h"
#include "api/client/server_answers.h"
#include "api/companion/companion_status.h"
#include "async/event_loop.h"
#include "platform/http/http_client.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "support/run_task.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Hands the envelope's data back untouched, for tests that look at the request and not at the
// result.
const NetworkClient::Decoder<Json> kPassThrough = [](const Json &data) { return data; };

TEST(AppHttpClientTest, FixedHeadersRequestIdSequenceAndDeviceId)
{
    NetworkClientFixture f;
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/"), always(FakeResponse::envelope(Json::object())));
    auto client = f.client();
    NetworkRequestArgs args;
    // The client replaces a request id set by the caller, so "caller" must not reach the server.
    args.options.headers.set(QStringLiteral("X-Request-Id"), QStringLiteral("caller"));
    runTask(client->get<Json>(QStringLiteral("/a"), kPassThrough, args));
    runTask(client->post<Json>(QStringLiteral("/b"), kPassThrough));

    const auto &requests = f.server.requests();
    ASSERT_EQ(requests.size(), 2);
    // An id is the clock's microseconds, a dash and a counter from 0. The fake clock gives both
    // requests the same time, so only the counter tells them apart.
    const QString micros = QString::number(f.clock.now().micros());
    EXPECT_EQ(requests[0].header("X-Request-Id"), (micros + QStringLiteral("-0")).toUtf8());
    EXPECT_EQ(requests[1].header("X-Request-Id"), (micros + QStringLiteral("-1")).toUtf8());
    for (const auto &request : requests) {
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("X-Platform"), "windows");
        EXPECT_EQ(request.header("X-App-Version"), "1.0.0");
        // The configured channel is " prod " with spaces; the header carries it trimmed.
        EXPECT_EQ(request.header("X-App-Channel"), "prod");
        EXPECT_EQ(request.header("X-Device-Id"), "device-1");
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/v1/a"));

    // A new client starts its own sequence; an empty device id is not sent.
    f.deviceId.clear();
    // client() builds an HTTP client only when settings holds none, so the old one has to go for
    // the cleared device id to take effect.
    f.settings.httpClient = {};
    // Drops the recorded requests but keeps the routes, so index 0 below is the new client's first
    // request.
    f.server.clear();
    runTask(f.client()->get<Json>(QStringLiteral("/a"), kPassThrough));
    EXPECT_TRUE(f.server.requests()[0].header("X-Request-Id").endsWith("-0"));
    EXPECT_FALSE(f.server.requests()[0].hasHeader("X-Device-Id"));
}

// A channel of blanks only sends no header, and a time-out text such as "15s" that is not a plain
// number leaves both time-outs unset.
TEST(AppHttpClientTest, EmptyChannelAndNoTimeoutConfiguration)
{
    FakeApiServer server;
    AppConfig config = loopbackConfig(server);
    config.channel = QStringLiteral("  ");
    config.networkTimeout = AppConfig::parseNetworkTimeout(QStringLiteral("15s"));
    FakeClock clock;
    const auto client = buildAppHttpClient(QString(), {}, false, {}, config, clock);
    EXPECT_FALSE(client->options().headers.contains(QStringLiteral("X-App-Channel")));
    EXPECT_FALSE(client->options().connectTimeout.has_value());
    EXPECT_FALSE(client->options().receiveTimeout.has_value());
    EXPECT_EQ(client->options().baseUrl, server.baseUrl() + QStringLiteral("/api/v1"));
}

TEST(AppHttpClientTest, TokenInterceptorSitsBetweenMetadataAndDiagnostics)
{
    NetworkClientFixture f;
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/"), always(FakeResponse::envelope(Json::object())));
    // Records what earlier interceptors have already put on the request, then adds a token. Both
    // flags start at the value the test does not expect, so the checks fail if the probe never
    // runs.
    struct Probe final : HttpInterceptor {
        QCoro::Task<RequestDecision> onRequest(RequestOptions options) override
        {
            // Already present, because the metadata step comes before the token interceptor.
            sawRequestId = options.headers.contains(QStringLiteral("X-Request-Id"));
            // Still missing, because the diagnostics step comes after it.
            sawEpoch = !options.extraValue("diagnosticEpoch").is_null();
            co_return RequestDecision::next(options.withHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer t")));
        }
        bool sawRequestId = false;
        bool sawEpoch = true;
    };
    auto probe = std::make_shared<Probe>();
    HttpClient *givenClient = nullptr;
    bool gotSnapshotCallback = false;
    auto http = buildAppHttpClient(QStringLiteral("d"),
        [&](HttpClient &client, OnUserSnapshot onUser) {
            // The factory receives the very client being built, which the test later compares with
            // the returned pointer.
            givenClient = &client;
            gotSnapshotCallback = static_cast<bool>(onUser);
            return probe;
        },
        false, [](const Json &) {}, loopbackConfig(f.server), f.clock, std::make_shared<DiagnosticErrors>());
    // Placed in settings so that client() uses this HTTP client and the fixture closes it at the
    // end.
    f.settings.httpClient = http;
    runTask(f.client()->get<Json>(QStringLiteral("/a"), kPassThrough));
    EXPECT_EQ(givenClient, http.get());
    EXPECT_TRUE(gotSnapshotCallback);
    EXPECT_TRUE(probe->sawRequestId);
    EXPECT_FALSE(probe->sawEpoch);
    EXPECT_EQ(f.server.requests()[0].header("Authorization"), "Bearer t");
}

TEST(AppHttpClientTest, SafeLogLineHasNoQuery)
{
    RequestOptions request;
    request.method = QStringLiteral("GET");
    request.baseUrl = QStringLiteral("http://127.0.0.1:9/api/v1");
    request.path = QStringLiteral("/me");
    request.queryParameters = Json{{"access_token", "secret"}};
    // Started at 1000 and finished at 1012, which gives the 12ms in the line. The base URL's path
    // is kept, while host and query are left out.
    request.setExtra(SafeNetworkLogInterceptor::kStartedAtKey, 1000);
    EXPECT_EQ(SafeNetworkLogInterceptor::line(200, request, 1012), QStringLiteral("<-- 200 GET /api/v1/me 12ms"));
    // A start time that is not a number gives 0ms instead of an error.
    request.setExtra(SafeNetworkLogInterceptor::kStartedAtKey, "soon");
    EXPECT_EQ(SafeNetworkLogInterceptor::line(404, request, 1012), QStringLiteral("<-- 404 GET /api/v1/me 0ms"));
}

// A session the test can change while a guard or loader waits.
struct FakeSession {
    int generation = 1;
    bool authenticated = true;
    bool terminating = false;

    // Works in two steps: calling the outer function notes the current generation, and the inner
    // one it returns tells whether that session still holds. Started at generation 1, it turns
    // false once the generation is 2, the user is signed out or the session is terminating. Both
    // lambdas refer to this object, so it must outlive them.
    SessionContinuity continuity()
    {
        return [this]() {
            const int started = generation;
            return [this, started]() { return generation == started && authenticated && !terminating; };
        };
    }
};

// Returns the status only after a turn of the event loop and changes the session just before that,
// so the change falls between the guard's start and its check. A newGeneration of 0 leaves the
// session alone.
QCoro::Task<CompanionStatus> statusAfter(FakeSession *session, CompanionStatus status, int newGeneration)
{
    co_await afterCurrentEvent();
    if (newGeneration)
        session->generation = newGeneration;
    co_return status;
}

// Only a request the platform answered with success is reported: not an error status, not one nobody answered.
TEST(AppHttpClientTest, ServerAnswersHearOnlyAnsweredRequests)
{
    NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/up"), FakeResponse::envelope(Json::object()));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/down"),
        FakeResponse::json(503, Json { { "code", 50300 }, { "message", "unavailable" } }));
    const auto answers = std::make_shared<ServerAnswers>();
    int heard = 0;
    QObject::connect(answers.get(), &ServerAnswers::answered, [&heard] { ++heard; });
    f.settings.httpClient = f.httpClient();
    // The interceptor has to be on the HTTP client before requests go out, so the test builds that
    // client itself instead of leaving it to client().
    f.settings.httpClient->addInterceptor(ServerAnswers::interceptor(answers));
    const auto client = f.client();

    EXPECT_THROW(runTask(client->get<Json>(QStringLiteral("/down"), kPassThrough)), ApiException);
    EXPECT_EQ(heard, 0);
    runTask(client->get<Json>(QStringLiteral("/up"), kPassThrough));
    EXPECT_EQ(heard, 1);

    f.refused = true;
    // The refused flag is read while an HTTP client is being built, so a new one is needed. It
    // reports to the same answers object, and the count must stay at 1.
    f.settings.httpClient = f.httpClient();
    f.settings.httpClient->addInterceptor(ServerAnswers::interceptor(answers));
    EXPECT_THROW(runTask(f.client()->get<Json>(QStringLiteral("/up"), kPassThrough)), ApiException);
    EXPECT_EQ(heard, 1);
}

TEST(CompanionRequestGuardTest, AllowsOnlyWhatTheStatusAllowsForTheSameSession)
{
    FakeSession session;
    // Only the history is enabled: past bookings may be read, but nothing may be sold.
    CompanionStatus history = CompanionStatus::fromJson(Json{{"history_enabled", true}});
    int changeTo = 0;
    auto guard = makeCompanionRequestGuard(
        [&]() { return statusAfter(&session, history, changeTo); }, session.continuity());

    // The method is compared without regard to case, so "get" passes as a read.
    EXPECT_NO_THROW(runTask(guard(QStringLiteral("/companion/bookings"), QStringLiteral("get"))));
    try {
        runTask(guard(QStringLiteral("/companion/bookings"), QStringLiteral("POST")));
        FAIL() << "a sale needs the service on";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        EXPECT_EQ(error.message(), QStringLiteral("当前服务暂不可用，请刷新后重试"));
    }
    // The read is allowed by the status, but the generation goes from 1 to 2 while the status
    // loads, and that alone refuses it.
    changeTo = 2;
    EXPECT_THROW(runTask(guard(QStringLiteral("/companion/bookings"), QStringLiteral("GET"))), ApiException);
    // The generation now stays at 2 for the whole call, so the refusal below comes from
    // terminating alone.
    changeTo = 0;
    session.terminating = true;
    EXPECT_THROW(runTask(guard(QStringLiteral("/companion/bookings"), QStringLiteral("GET"))), ApiException);

    // Until the session is bound every companion request is refused.
    EXPECT_THROW(runTask(refusingCompanionRequestGuard()(QStringLiteral("/companion/x"), QStringLiteral("GET"))),
        ApiException);
}

TEST(CompanionRequestGuardTest, StatusReadFailurePropagates)
{
    FakeSession session;
    auto guard = makeCompanionRequestGuard(
        []() -> QCoro::Task<CompanionStatus> {
            throw ApiException(ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试"));
            // Never reached, but the co_return makes the lambda a coroutine, so the exception
            // comes out when the task is awaited and not from the call itself.
            co_return CompanionStatus();
        },
        session.continuity());
    try {
        runTask(guard(QStringLiteral("/companion/bookings"), QStringLiteral("GET")));
        FAIL();
    } catch (const ApiException &error) {
        // The guard passes on the status read's own error instead of turning it into its refusal,
        // which would be of type business.
        EXPECT_EQ(error.type(), ApiExceptionType::timeout);
    }
}

// The counterpart of statusAfter for the loader: it gives a statement after one turn of the event
// loop, with the session changed first unless newGeneration is 0.
QCoro::Task<QString> statementAfter(FakeSession *session, int newGeneration)
{
    co_await afterCurrentEvent();
    if (newGeneration)
        session->generation = newGeneration;
    co_return QStringLiteral("a.b.c");
}

TEST(AppTransactionLoaderTest, DropsTheStatementWhenTheSessionChanged)
{
    FakeSession session;
    int changeTo = 0;
    auto loader = makeAppTransactionLoader(session.continuity(), [&]() { return statementAfter(&session, changeTo); });
    EXPECT_EQ(runTask(loader()), QStringLiteral("a.b.c"));
    // The statement still arrives, but the generation moved from 1 to 5 during the wait, so the
    // loader reports a cancelled request instead of returning it.
    changeTo = 5;
    try {
        runTask(loader());
        FAIL();
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("登录状态已变化，请重试"));
    }
    // The desktop's own source has no native side.
    auto desktop = makeAppTransactionLoader(session.continuity());
    try {
        runTask(desktop());
        FAIL();
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("当前版本无法读取 Apple 会员凭证，请重新打开应用后重试"));
        EXPECT_EQ(error.data()->at("reason"), "bridge_unavailable");
    }
}

} // namespace
