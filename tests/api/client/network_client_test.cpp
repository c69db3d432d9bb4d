/*
 * Runs NetworkClient with the application's request policies against a loopback server and checks
 * both what is sent and what the caller gets. A request passes through the policies, which may add
 * a query value or header, refuse it or answer from the page cache; then the envelope's code is
 * judged and the data decoded. Failures reach the caller as ApiException, apart from a decoder's
 * own argument errors. The fixture copies its fields into the policies when client() is called, so
 * a test sets them first or asks for a new client.
 */
#include "network_client_fixture.h"

#include "api/client/api_decoders.h"
#include "api/client/app_transaction_loader.h"
#include "api/payment/apple_environment_proof.h"
#include "api/payment/apple_environment_proof_loader.h"
#include "api/client/page_cache_reader.h"
#include "platform/http/form_data.h"
#include "support/failure_of.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Returns the data as it came, so that a failure in these tests comes from the envelope or a
// policy and not from decoding.
const NetworkClient::Decoder<Json> kIdentity = [](const Json &data) { return data; };

// Each test gets its own server and settings. The fixture is destroyed after the local variables
// of the test body, so handlers that refer to those locals rely on endRequests() clearing them
// first.
class NetworkClientTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
};

// Zero counts as success as an integer, as text and as 0.0. A missing or unreadable code is a
// malformed answer, not a success, even if data is there.
TEST_F(NetworkClientTest, EnvelopeCodeSpellingsAndMissingCode)
{
    struct Case {
        const char *name;
        Json body;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"integer 0", Json{{"code", 0}, {"data", {{"a", 1}}}}, true},
        {"text 0", Json{{"code", "0"}, {"data", {{"a", 1}}}}, true},
        {"number 0.0", Json{{"code", 0.0}, {"data", {{"a", 1}}}}, true},
        {"missing code", Json{{"data", {{"a", 1}}}}, false},
        {"unreadable code", Json{{"code", "ok"}, {"data", {{"a", 1}}}}, false},
        {"body not an object", Json::array({1}), false},
    };
    auto client = f.client();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Registering the same method and path again replaces the earlier answer, so one client
        // serves all the rows.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/thing"), FakeResponse::json(200, c.body));
        if (c.succeeds) {
            EXPECT_EQ(runTask(client->get<Json>(QStringLiteral("/thing"), kIdentity)), (Json{{"a", 1}}));
        } else {
            const auto error = failureOf<ApiException>(client->get<Json>(QStringLiteral("/thing"), kIdentity));
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
            // The original error stays attached, since the message itself says nothing about what
            // was malformed.
            EXPECT_TRUE(error.cause());
        }
    }
}

// A failure code inside an HTTP 200 answer. An empty message gives way to the fallback text, but
// one of two blanks is kept as it is, unlike the messages of HTTP error answers, which are
// trimmed.
TEST_F(NetworkClientTest, BusinessFailureKeepsMessageAsSent)
{
    auto client = f.client();
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/empty"),
        FakeResponse::json(200, Json{{"code", 40001}, {"message", ""}, {"traceId", "tr-9"}, {"data", {{"k", 1}}}}));
    auto error = failureOf<ApiException>(client->post<Json>(QStringLiteral("/empty"), kIdentity));
    EXPECT_EQ(error.type(), ApiExceptionType::business);
    EXPECT_EQ(error.message(), QStringLiteral("请求失败，请稍后重试"));
    EXPECT_EQ(error.code(), 40001);
    EXPECT_EQ(error.statusCode(), 200);
    EXPECT_EQ(error.traceId(), QStringLiteral("tr-9"));
    EXPECT_EQ(error.data(), (Json{{"k", 1}}));

    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/spaces"),
        FakeResponse::json(200, Json{{"code", 40101}, {"message", "  "}}));
    error = failureOf<ApiException>(client->post<Json>(QStringLiteral("/spaces"), kIdentity));
    // The sign-in code 40101 sets the type here too, although the HTTP status is 200.
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_EQ(error.message(), QStringLiteral("  "));
}

TEST_F(NetworkClientTest, DecoderFailuresAndHttpFailuresAreMapped)
{
    auto client = f.client();
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/list"), FakeResponse::envelope(Json::array()));
    // object() refuses the array with a JsonFormatError, which the client reports as a format
    // failure.
    auto error = failureOf<ApiException>(
        client->get<Json>(QStringLiteral("/list"), [](const Json &data) { return Json(ApiDecoders::object(data)); }));
    EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/numbers"), FakeResponse::envelope(Json::array({1})));
    // Reading the number 1 as a string raises the JSON library's type error, which gets a message
    // of its own but the same type as a format failure.
    error = failureOf<ApiException>(client->get<Json>(
        QStringLiteral("/numbers"), [](const Json &data) { return Json(data.at(0).get<std::string>()); }));
    EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据类型异常"));
    EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    // A decoder's own argument error is not the client's to rename.
    EXPECT_THROW((void)runTask(client->get<Json>(QStringLiteral("/list"),
                     [](const Json &) -> Json { throw std::invalid_argument("bad record"); })),
        std::invalid_argument);

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/missing"),
        FakeResponse::json(404, Json{{"message", " 不存在 "}}));
    // Here the HTTP status is the failure: the envelope has no code, the type is business, and the
    // blanks around the message are removed.
    error = failureOf<ApiException>(client->get<Json>(QStringLiteral("/missing"), kIdentity));
    EXPECT_EQ(error.type(), ApiExceptionType::business);
    EXPECT_EQ(error.message(), QStringLiteral("不存在"));
    EXPECT_EQ(error.statusCode(), 404);
}

TEST_F(NetworkClientTest, ConnectionRefusedIsConnectionFailure)
{
    // Has to be set before client(), which builds the HTTP client with the port where nothing
    // listens.
    f.refused = true;
    auto client = f.client();
    const auto error = failureOf<ApiException>(client->get<Json>(QStringLiteral("/anything"), kIdentity));
    EXPECT_EQ(error.type(), ApiExceptionType::connection);
    // No response arrived, so there is no status to report.
    EXPECT_EQ(error.statusCode(), std::nullopt);
}

TEST_F(NetworkClientTest, CommentPresentationOnPolicyPaths)
{
    int calls = 0;
    // Each answer confirms v2, so the check on the reply never fails here and the test can look at
    // the queries alone.
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/"), [&](const RecordedRequest &) {
        ++calls;
        return FakeResponse::envelope(Json{{"comment_presentation", "v2"}, {"items", Json::array()}});
    });
    auto client = f.client();
    NetworkRequestArgs args;
    // The policy overwrites the caller's v1 with v2 but leaves the other parameters, such as
    // cursor, alone.
    args.queryParameters = Json{{"comment_presentation", "v1"}, {"cursor", "c"}};
    runTask(client->get<Json>(QStringLiteral("/creators/12/posts"), kIdentity, args));
    auto request = f.server.requests().last();
    EXPECT_EQ(request.queryValue(QStringLiteral("comment_presentation")), QStringLiteral("v2"));
    EXPECT_EQ(request.queryValue(QStringLiteral("cursor")), QStringLiteral("c"));

    // Near misses that must not get the parameter: a creator id that is not a number, a method
    // other than GET, and a trailing slash.
    for (const auto &[method, path] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("GET"), QStringLiteral("/creators/abc")},
             {QStringLiteral("POST"), QStringLiteral("/home")},
             {QStringLiteral("GET"), QStringLiteral("/home/")}}) {
        SCOPED_TRACE(QString(method + QLatin1Char(' ') + path).toStdString());
        runTask(client->request<Json>(path, kIdentity, method));
        EXPECT_FALSE(f.server.requests().last().queryValue(QStringLiteral("comment_presentation")).has_value());
    }
}

// Asking for v2 is not enough: the reply's data must confirm it. An array, an object without the
// field and one that says v1 are all refused, although their envelopes report success.
TEST_F(NetworkClientTest, CommentCheckRefusesUnconfirmedReplies)
{
    auto client = f.client();
    for (const Json &data : {Json::array(), Json{{"items", Json::array()}}, Json{{"comment_presentation", "v1"}}}) {
        SCOPED_TRACE(data.dump());
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(data));
        const auto error = failureOf<ApiException>(client->get<Json>(QStringLiteral("/home"), kIdentity));
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        EXPECT_EQ(error.message(), QStringLiteral("当前服务版本暂不支持评论展示规则，请稍后重试"));
    }
    // A failed envelope is judged by its own code, not by the comment rule.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"),
        FakeResponse::json(200, Json{{"code", 50001}, {"message", "维护中"}}));
    EXPECT_EQ(failureOf<ApiException>(client->get<Json>(QStringLiteral("/home"), kIdentity)).message(),
        QStringLiteral("维护中"));
    // Switched off, the rule neither asks nor checks.
    f.commentPresentationV2 = false;
    // The switch is read when the policies are put together, so the next call goes through a new
    // client. The array that was refused above is now returned as it is.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(Json::array()));
    EXPECT_EQ(runTask(f.client()->get<Json>(QStringLiteral("/home"), kIdentity)), Json::array());
}

TEST_F(NetworkClientTest, CompanionGuardRunsBeforeSending)
{
    QStringList guarded;
    bool refuse = false;
    // Notes each call before it decides. It refers to the locals by reference, so setting refuse
    // later changes the guard that the client already holds.
    f.companionRequestGuard = [&](const QString &path, const QString &method) -> QCoro::Task<void> {
        guarded << method + QLatin1Char(' ') + path;
        if (refuse)
            throw ApiException(ApiExceptionType::business, QStringLiteral("当前服务暂不可用，请刷新后重试"));
        co_return;
    };
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/"), always(FakeResponse::envelope(Json::object())));
    auto client = f.client();
    // Reading the status is the one companion request here that skips the guard; a POST to the
    // same path does not.
    runTask(client->get<Json>(QStringLiteral("/companion/status"), kIdentity));
    EXPECT_TRUE(guarded.isEmpty());
    runTask(client->post<Json>(QStringLiteral("/companion/status"), kIdentity));
    runTask(client->get<Json>(QStringLiteral("/api/v2/companion/bookings"), kIdentity));
    // The path is matched by whole segments, so /companionship is not a companion path, while the
    // versioned /api/v2/companion path is one.
    runTask(client->get<Json>(QStringLiteral("/companionship"), kIdentity));
    EXPECT_EQ(guarded,
        (QStringList{QStringLiteral("POST /companion/status"), QStringLiteral("GET /api/v2/companion/bookings")}));

    refuse = true;
    // Forgets the earlier requests, so an empty list below proves that the refused one was never
    // sent.
    f.server.clear();
    const auto error = failureOf<ApiException>(client->post<Json>(QStringLiteral("/companion/bookings"), kIdentity));
    EXPECT_EQ(error.message(), QStringLiteral("当前服务暂不可用，请刷新后重试"));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// Follows the App Store statement: which paths load and send it, what environment the caller is
// told, and what happens without a loader.
TEST_F(NetworkClientTest, AppStoreStatementRules)
{
    int loads = 0;
    // header.payload.signature with {"receiptType":"Sandbox"} as the payload.
    const QString statement = QStringLiteral("e30.") + QString::fromLatin1(QByteArray(R"({"receiptType":"Sandbox"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + QStringLiteral(".sig");
    // Counts its calls, so the test can tell a path that merely omits the header from one that
    // never asks for the statement.
    f.appTransactionLoader = [&]() -> QCoro::Task<QString> {
        ++loads;
        co_return statement;
    };
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/"), always(FakeResponse::envelope(Json::object())));
    auto client = f.client();

    // Starts with a value no answer gives, so the test notices if the callback is not called.
    std::optional<QString> environment = QStringLiteral("unset");
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), QStringLiteral("k-1"));
    args.onAppleDisplayEnvironment = [&](const std::optional<QString> &value) { environment = value; };
    runTask(client->post<Json>(QStringLiteral("/payments/apple/v3/me/membership"), kIdentity, args));
    EXPECT_EQ(loads, 1);
    // Taken from the receiptType in the statement's payload, where it is spelled "Sandbox", and
    // passed on in lower case.
    EXPECT_EQ(environment, QStringLiteral("sandbox"));
    EXPECT_EQ(f.server.requests().last().header("X-Apple-App-Transaction"), statement.toUtf8());
    // Adding the statement header leaves the caller's own headers in place.
    EXPECT_EQ(f.server.requests().last().header("Idempotency-Key"), "k-1");

    // The first three are payment paths that need no statement; the membership path is left out
    // only while membershipAppTransaction is off.
    for (const auto *path : {"/payments/apple/v3/delivery", "/payments/apple/v3/transactions/verify",
             "/payments/apple/v3/membership/catalog", "/membership/benefits"}) {
        SCOPED_TRACE(path);
        runTask(client->get<Json>(QString::fromLatin1(path), kIdentity, args));
        EXPECT_FALSE(f.server.requests().last().hasHeader("X-Apple-App-Transaction"));
        // The callback also runs when there is no statement, with an empty value. On the first
        // path this clears the "sandbox" left from the request above.
        EXPECT_EQ(environment, std::nullopt);
    }
    EXPECT_EQ(loads, 1);

    f.membershipAppTransaction = true;
    // The flag is copied into the policy by client(), so the client made earlier would not see the
    // change.
    client = f.client();
    for (const auto *path : {"/membership/benefits", "/me/bookmarks/3", "/users/7/membership-appearance/v2"}) {
        SCOPED_TRACE(path);
        runTask(client->get<Json>(QString::fromLatin1(path), kIdentity));
        EXPECT_TRUE(f.server.requests().last().hasHeader("X-Apple-App-Transaction"));
    }

    // Without a loader a path that needs the statement fails before sending, instead of going out
    // without the header.
    f.appTransactionLoader = {};
    f.server.clear();
    const auto error
        = failureOf<ApiException>(f.client()->get<Json>(QStringLiteral("/payments/apple/v3/me/orders"), kIdentity));
    EXPECT_EQ(error.type(), ApiExceptionType::business);
    EXPECT_EQ(error.message(), QStringLiteral("Apple 支付环境暂不可用，请稍后重试"));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

// The statement source the app installs: on this desktop no native side answers, so an App Store payment
// request fails with the loader's text before anything is sent, while the paths without a statement go out.
TEST_F(NetworkClientTest, AppStorePaymentPathsFailOnTheDesktop)
{
    const auto proof = AppleEnvironmentProof::createDesktopLoader();
    // A session that never changes, so the failure cannot be the loader's cancelled error for a
    // changed session.
    const SessionContinuity unchanged = [] { return std::function<bool()>([] { return true; }); };
    f.appTransactionLoader = makeAppTransactionLoader(unchanged, [proof] { return proof->load(); });
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/"), always(FakeResponse::envelope(Json::object())));
    auto client = f.client();
    for (const auto *path : {"/payments/apple/v3/me/membership", "/payments/apple/v3/intents"}) {
        SCOPED_TRACE(path);
        const auto error = failureOf<ApiException>(client->post<Json>(QString::fromLatin1(path), kIdentity));
        EXPECT_EQ(error.type(), ApiExceptionType::business);
        EXPECT_EQ(error.message(), QStringLiteral("当前版本无法读取 Apple 会员凭证，请重新打开应用后重试"));
        EXPECT_EQ(error.data()->at("reason"), "bridge_unavailable");
    }
    EXPECT_TRUE(f.server.requests().isEmpty());
    // The same client still sends a payment path that needs no statement, which shows that the
    // failure is tied to the statement and not to payments as a whole.
    runTask(client->post<Json>(QStringLiteral("/payments/apple/v3/delivery"), kIdentity));
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST_F(NetworkClientTest, PostEmptyAndFormUpload)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/ack"), FakeResponse::envelope(Json{{"ignored", 1}}));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/upload"), FakeResponse::envelope(Json{{"url", "u"}}));
    auto client = f.client();
    // postEmpty returns no value, so the data in the answer is not looked at; only the body that
    // was sent matters here.
    runTask(client->postEmpty(QStringLiteral("/ack"), Json{{"read", true}}));
    EXPECT_EQ(f.server.requests().last().json, (Json{{"read", true}}));

    FormData form;
    form.addField(QStringLiteral("kind"), QStringLiteral("post"));
    form.addFile(QStringLiteral("file"), QByteArray("png"), QStringLiteral("a.png"), QStringLiteral("image/png"));
    // Must outlive the upload, because the progress callback writes to it by reference.
    qint64 sent = 0;
    NetworkRequestArgs args;
    args.onSendProgress = [&](qint64 done, qint64) { sent = done; };
    const Json data = runTask(client->upload<Json>(QStringLiteral("/upload"), form, kIdentity, args));
    EXPECT_EQ(data, (Json{{"url", "u"}}));
    const auto &request = f.server.requests().last();
    // Only the start is compared, since the boundary that follows is made up for the request.
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(request.formSections().size(), 2);
    // Sections keep the order in which they were added: 0 is the field and 1 is the file, whose
    // bytes arrive unchanged.
    EXPECT_EQ(request.formSections().at(1).body, "png");
    EXPECT_GT(sent, 0);
}

// Every verb carries its JSON body: DELETE and PATCH go out through the custom-verb road, GET without a body.
TEST_F(NetworkClientTest, EachVerbSendsItsJsonBody)
{
    auto client = f.client();
    for (const char *verb : {"DELETE", "PATCH", "PUT", "POST"}) {
        SCOPED_TRACE(verb);
        const QString method = QString::fromLatin1(verb);
        f.server.on(method, QStringLiteral("/api/v1/entries/e%201"), FakeResponse::envelope(Json{{"done", true}}));
        NetworkRequestArgs args;
        args.data = RequestBody(Json{{"expected_version", 4}});
        // A different key for each verb, so a header left over from the previous round would be
        // noticed.
        args.options.headers.set(QStringLiteral("Idempotency-Key"), QStringLiteral("k-") + method);
        EXPECT_EQ(runTask(client->request<Json>(QStringLiteral("/entries/e%201"), kIdentity, method, args)),
            (Json{{"done", true}}));
        const RecordedRequest &sent = f.server.requests().last();
        EXPECT_EQ(sent.method, method);
        // Compares the raw bytes and not the parsed JSON, which also fixes the compact form
        // without spaces.
        EXPECT_EQ(sent.body, QByteArrayLiteral(R"({"expected_version":4})"));
        EXPECT_TRUE(sent.header("Content-Type").startsWith("application/json"));
        EXPECT_EQ(sent.header("Idempotency-Key"), (QStringLiteral("k-") + method).toUtf8());
    }
    // A DELETE without a body sends none.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/entries/e2"), FakeResponse::envelope(Json::object()));
    (void)runTask(client->deleteRequest<Json>(QStringLiteral("/entries/e2"), kIdentity));
    EXPECT_TRUE(f.server.requests().last().body.isEmpty());
    // An empty body must not announce a type either.
    EXPECT_TRUE(f.server.requests().last().header("Content-Type").isEmpty());
}

// Records each load and then answers like a cache: a preset value is decoded without calling the
// loader, and without one the loader's answer is decoded. It never stores what it loaded, so the
// tests decide alone when there is a cached value.
class FakePageCache final : public PageCacheReader {
public:
    bool active = true;
    std::optional<Json> cached;
    QList<PageCacheLoad> loads;

    [[nodiscard]] bool isActive() const override { return active; }
    // The task returns nothing, so the value reaches the client only through the decode callback.
    QCoro::Task<void> load(PageCacheLoad load) override
    {
        loads.append(load);
        auto loader = load.loader;
        auto decode = load.decode;
        // A hit ends here; an exception from decode passes out of the task to the client.
        if (cached) {
            decode(*cached);
            co_return;
        }
        decode(co_await loader());
    }
};

TEST_F(NetworkClientTest, PageCacheReadsGetsWithASection)
{
    // The test keeps a pointer to the same object the client uses, so changes to cached and active
    // take effect without a new client.
    auto cache = std::make_shared<FakePageCache>();
    f.pageCache = cache;
    f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/"),
        always(FakeResponse::envelope(Json{{"comment_presentation", "v2"}, {"n", 1}})));
    auto client = f.client();
    EXPECT_TRUE(client->mobileDisplayCacheEnabled());

    NetworkRequestArgs args;
    args.offlineSection = QStringLiteral("home");
    args.offlineView = QStringLiteral("feed");
    args.queryParameters = Json{{"category", "x"}};
    const auto n = [](const Json &data) { return JsonRead::requireInt(data, "n"); };
    // Nothing is cached yet, so this 1 comes from the server through the loader.
    EXPECT_EQ(runTask(client->get<qint64>(QStringLiteral("/home"), n, args)), 1);
    ASSERT_EQ(cache->loads.size(), 1);
    // The key is a JSON array of the path and the query. It already holds comment_presentation, so
    // the comment policy must run before the cache policy; otherwise pages with different comment
    // rules would share a key.
    EXPECT_EQ(cache->loads[0].key, QStringLiteral(R"(["/home",{"category":"x","comment_presentation":"v2"}])"));
    EXPECT_EQ(cache->loads[0].section, QStringLiteral("home"));
    EXPECT_EQ(cache->loads[0].view, QStringLiteral("feed"));
    // The first page asks for failures to be announced; the request with a cursor further down
    // does not.
    EXPECT_TRUE(cache->loads[0].notifyFailure);

    cache->cached = Json{{"n", 5}};
    args.queryParameters = Json{{"cursor", "next"}};
    // The server would answer 1, so 5 proves that the cached value was used.
    EXPECT_EQ(runTask(client->get<qint64>(QStringLiteral("/feeds/discovery"), n, args)), 5);
    EXPECT_FALSE(cache->loads.last().notifyFailure);
    // A cached value of the wrong shape is the caller's decoding failure.
    cache->cached = Json{{"n", "many"}};
    // The reader n expects an integer and meets the text "many". The failure is mapped just as it
    // would be for a server answer.
    EXPECT_EQ(failureOf<ApiException>(client->get<Json>(
                                          QStringLiteral("/x"), [&](const Json &data) { return Json(n(data)); }, args))
                  .type(),
        ApiExceptionType::invalidResponse);

    // Without a section, or with the cache inactive, the read goes straight to the server.
    const auto before = cache->loads.size();
    // No arguments means no offlineSection, so the active cache is passed by.
    runTask(client->get<qint64>(QStringLiteral("/home"), n));
    cache->active = false;
    // Has a section, but the cache is inactive. The client asks isActive() at the time of the
    // request, since it is still the same client.
    runTask(client->get<qint64>(QStringLiteral("/home"), n, args));
    EXPECT_EQ(cache->loads.size(), before);
}

// A write whose connection failed may still have reached the server. While the cache is active the
// message therefore tells the user to refresh and check the result; the type stays connection.
TEST_F(NetworkClientTest, LostWriteAnswerWhileCacheIsActive)
{
    auto cache = std::make_shared<FakePageCache>();
    f.pageCache = cache;
    f.refused = true;
    auto client = f.client();
    auto error = failureOf<ApiException>(client->post<Json>(QStringLiteral("/posts"), kIdentity));
    EXPECT_EQ(error.type(), ApiExceptionType::connection);
    EXPECT_EQ(error.message(), QStringLiteral("网络连接异常，请联网后刷新确认操作结果"));
    // A read changes nothing on the server, so it keeps the ordinary message even with the cache
    // active.
    error = failureOf<ApiException>(client->get<Json>(QStringLiteral("/posts"), kIdentity));
    EXPECT_EQ(error.message(), QStringLiteral("网络连接失败，请检查网络设置"));
    // With the cache inactive the write, too, gets the ordinary connection message.
    cache->active = false;
    error = failureOf<ApiException>(client->post<Json>(QStringLiteral("/posts"), kIdentity));
    EXPECT_EQ(error.message(), QStringLiteral("网络连接失败，请检查网络设置"));
}

} // namespace
