/*
 * Checks how interceptors steer a request through the request, response and error hooks of an
 * HttpClient. In the tests that send requests, add() installs scripted interceptors, a lambda
 * makes one hook act, and the outcome is compared with the shared log of hook calls and with what
 * the fake server received. A hook can pass its value on, answer in place of the server or fail
 * the request, and the log shows which hooks each choice skips. The last test sends nothing and
 * works on HttpError values alone.
 */
#include "http_test_support.h"

using testsupport::FakeResponse;
using testsupport::runTask;

namespace {

// Logs each hook as "<name>.<hook>" and can be told to act in one of them.
class ScriptedInterceptor final : public HttpInterceptor {
public:
    // The log is kept by reference, not copied, so several interceptors write into one list and
    // the order of their calls can be compared.
    ScriptedInterceptor(QString name, QStringList &log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    // A callback that is unset or returns std::nullopt makes the hook continue with next(). The
    // value is passed by reference, so edits made in the callback travel on even when it returns
    // std::nullopt.
    std::function<std::optional<RequestDecision>(RequestOptions &)> request;
    std::function<std::optional<ResponseDecision>(HttpResponse &)> response;
    // A coroutine, unlike the other two, so that a callback can await further work, such as a
    // second request, before it decides.
    std::function<QCoro::Task<std::optional<ErrorDecision>>(HttpError &)> error;

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override
    {
        // Logged before the callback runs, so a hook that rejects or throws still appears in the
        // log.
        m_log.append(m_name + QStringLiteral(".request"));
        if (request) {
            if (auto decision = request(options))
                co_return std::move(*decision);
        }
        co_return RequestDecision::next(std::move(options));
    }

    QCoro::Task<ResponseDecision> onResponse(HttpResponse value) override
    {
        m_log.append(m_name + QStringLiteral(".response"));
        if (response) {
            if (auto decision = response(value))
                co_return std::move(*decision);
        }
        co_return ResponseDecision::next(std::move(value));
    }

    QCoro::Task<ErrorDecision> onError(HttpError value) override
    {
        m_log.append(m_name + QStringLiteral(".error"));
        if (error) {
            // The callback refers to this coroutine's own parameter, which lives in the coroutine
            // frame and so stays valid while the callback is suspended.
            if (auto decision = co_await error(value))
                co_return std::move(*decision);
        }
        co_return ErrorDecision::next(std::move(value));
    }

private:
    QString m_name;
    QStringList &m_log;
};

class HttpInterceptorTest : public HttpClientFixture {
protected:
    std::shared_ptr<ScriptedInterceptor> add(const QString &name)
    {
        auto interceptor = std::make_shared<ScriptedInterceptor>(name, log);
        // The client and the test share one object, so a callback set on the returned pointer
        // after installation still takes effect for later requests.
        client().addInterceptor(interceptor);
        return interceptor;
    }

    QStringList log;
};

TEST_F(HttpInterceptorTest, HooksRunInInstallationOrderAndMayChangeTheRequest)
{
    server.on("GET", "/api/v1/me", FakeResponse::envelope("ok"));
    auto first = add(QStringLiteral("A"));
    auto second = add(QStringLiteral("B"));
    first->request = [](RequestOptions &options) -> std::optional<RequestDecision> {
        options.headers.set(QStringLiteral("X-Request-Id"), QStringLiteral("1-0"));
        options.setExtra("stamp", 1);
        return std::nullopt;
    };
    // Reading "stamp" here proves that B receives the options as A left them: the JSON number 1
    // becomes the header text "1", which the server must then have recorded.
    second->request = [](RequestOptions &options) -> std::optional<RequestDecision> {
        // Sees what A set.
        options.headers.set(QStringLiteral("X-Seen"), QString::number(options.extraValue("stamp").get<int>()));
        return std::nullopt;
    };
    second->response = [](HttpResponse &response) -> std::optional<ResponseDecision> {
        response.data = "changed";
        return std::nullopt;
    };

    const HttpResponse response = runTask(client().request(QStringLiteral("/me")));
    // Response hooks run in installation order too, A before B, not in reverse as nested handlers
    // would.
    EXPECT_EQ(log, QStringList({ "A.request", "B.request", "A.response", "B.response" }));
    EXPECT_EQ(response.data, "changed");
    // The response carries the options the interceptors produced, so an extra set on the way out
    // can be read again on the way back.
    EXPECT_EQ(response.requestOptions.extraValue("stamp"), 1);
    EXPECT_EQ(server.requests().at(0).header("X-Request-Id"), "1-0");
    EXPECT_EQ(server.requests().at(0).header("X-Seen"), "1");
}

TEST_F(HttpInterceptorTest, ResolveInOnRequestAnswersWithoutSending)
{
    auto first = add(QStringLiteral("A"));
    add(QStringLiteral("B"));
    first->request = [](RequestOptions &options) -> std::optional<RequestDecision> {
        HttpResponse cached;
        cached.requestOptions = options;
        cached.statusCode = 200;
        cached.data = "cached";
        return RequestDecision::resolve(cached);
    };
    const HttpResponse response = runTask(client().request(QStringLiteral("/me")));
    EXPECT_EQ(response.data, "cached");
    // Resolving in A ends the request chain, so B.request is missing. No response hook appears
    // either: an answer given this way goes straight to the caller.
    EXPECT_EQ(log, QStringList({ "A.request" }));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpInterceptorTest, RejectionsRunTheErrorChain)
{
    server.on("GET", "/api/v1/me", FakeResponse::envelope("ok"));
    auto first = add(QStringLiteral("A"));
    auto second = add(QStringLiteral("B"));

    first->request = [](RequestOptions &options) -> std::optional<RequestDecision> {
        return RequestDecision::reject(HttpError::cancel(options, QStringLiteral("登录会话已切换")));
    };
    const auto refused = failureOf<HttpError>(client().request(QStringLiteral("/me")));
    EXPECT_EQ(refused.message(), QStringLiteral("登录会话已切换"));
    // B never saw the request, yet its error hook runs. The error chain starts at the first
    // interceptor and includes A, which made the rejection itself.
    EXPECT_EQ(log, QStringList({ "A.request", "A.error", "B.error" }));
    EXPECT_TRUE(server.requests().isEmpty());

    // The log grows across requests, so it is emptied to let the next comparison start from
    // nothing.
    log.clear();
    // An empty std::function makes onRequest pass the request on again. It now reaches the server
    // and gets a good answer, and the failure arises only in A's response hook.
    first->request = nullptr;
    // Thrown instead of returned: the same rejection.
    first->response = [](HttpResponse &response) -> std::optional<ResponseDecision> {
        throw HttpError::connectionError(response.requestOptions, QStringLiteral("rejected"));
    };
    // Passing on a different error with next() replaces the failure: the caller gets this kind and
    // message, not the "rejected" one that A threw.
    second->error = [](HttpError &error) -> QCoro::Task<std::optional<ErrorDecision>> {
        co_return ErrorDecision::next(
            HttpError(HttpErrorKind::unknown, error.requestOptions(), QStringLiteral("replaced")));
    };
    const auto replaced = failureOf<HttpError>(client().request(QStringLiteral("/me")));
    EXPECT_EQ(replaced.kind(), HttpErrorKind::unknown);
    EXPECT_EQ(replaced.message(), QStringLiteral("replaced"));
    // B.response is missing because the throw in A leaves the response chain at once and enters
    // the error chain from its start.
    EXPECT_EQ(log, QStringList({ "A.request", "B.request", "A.response", "A.error", "B.error" }));
}

TEST_F(HttpInterceptorTest, OnErrorRecoversByResendingTheRequestOnce)
{
    // The first attempt is refused; the repeat carrying the new token passes.
    server.on("GET", "/api/v1/me", [](const testsupport::RecordedRequest &request) {
        if (request.header("Authorization") == "Bearer new")
            return FakeResponse::envelope("me");
        return FakeResponse::json(401, { { "code", 40101 }, { "message", "expired" } });
    });
    auto retry = add(QStringLiteral("Auth"));
    add(QStringLiteral("Diagnostics"));
    // The captured pointer belongs to the lambda object, not to the coroutine frame, so this
    // callback must stay installed and unchanged while one of its coroutines is suspended.
    retry->error = [this](HttpError &error) -> QCoro::Task<std::optional<ErrorDecision>> {
        // The resent request passes through this same hook. Without the "retried" check a second
        // 401 would be resent again, and so on without end; with it, the failure of the repeat is
        // handed on unchanged.
        if (error.statusCode() != 401 || error.requestOptions().extraFlag("retried"))
            co_return std::nullopt;
        RequestOptions again
            = error.requestOptions().withHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer new"));
        // The mark goes on before the resend, because the nested run of this hook reads it from
        // the options of the request that failed.
        again.setExtra("retried", true);
        try {
            // The fetch runs the full chain nested inside this hook. Its result then becomes the
            // result of the first request, so the caller sees one successful call.
            co_return ErrorDecision::resolve(co_await client().fetch(again));
        } catch (const HttpError &retryError) {
            // A failed resend arrives as an exception. Handing it to next() gives later hooks and
            // the caller the error of the repeat in place of the first 401.
            co_return ErrorDecision::next(retryError);
        }
    };

    const HttpResponse response = runTask(client().request(QStringLiteral("/me")));
    EXPECT_EQ(response.data["data"], "me");
    EXPECT_TRUE(response.requestOptions.extraFlag("retried"));
    EXPECT_EQ(server.requestCount("GET", "/api/v1/me"), 2);
    // The repeat passes the whole chain; the first failure stops at the interceptor that recovered.
    EXPECT_EQ(log,
        QStringList({ "Auth.request", "Diagnostics.request", "Auth.error", "Auth.request", "Diagnostics.request",
            "Auth.response", "Diagnostics.response" }));

    // A repeat that fails again is handed on, not repeated.
    server.on("GET", "/api/v1/me", FakeResponse::json(401, { { "code", 40101 } }));
    // Here the nested error chain runs first and lets the marked failure through; the catch above
    // then passes it to the outer chain.
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/me")));
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_TRUE(error.requestOptions().extraFlag("retried"));
    // Two requests from the recovered call plus two from this one make 4: replacing the route does
    // not reset the count, and the second 401 caused no third attempt.
    EXPECT_EQ(server.requestCount("GET", "/api/v1/me"), 4);
}

TEST_F(HttpInterceptorTest, WithRequestRetargetsASharedFailure)
{
    RequestOptions refresh;
    refresh.path = QStringLiteral("/auth/token/refresh");
    RequestOptions waiting;
    waiting.path = QStringLiteral("/me");
    HttpResponse answer;
    answer.requestOptions = refresh;
    answer.statusCode = 503;
    const HttpError shared = HttpError::badResponse(answer);
    const HttpError mine = shared.withRequest(waiting);
    EXPECT_EQ(mine.requestOptions().path, QStringLiteral("/me"));
    EXPECT_EQ(mine.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(mine.statusCode(), 503);
    // Only the request that the error belongs to is exchanged. The response still names the
    // refresh request it answered, so the origin of the failure is not lost when a waiting request
    // reports it as its own.
    EXPECT_EQ(mine.response()->requestOptions.path, QStringLiteral("/auth/token/refresh"));
}

} // namespace
