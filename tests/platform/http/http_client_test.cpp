/*
 * Runs the HTTP client against a scripted loopback server and checks both what is sent and what
 * comes back. Tests register routes, set `options` before calling client(), and finish the
 * returned task with runTask, or with failureOf where an HttpError is expected. The server's
 * recorded requests then show what really went out, or that nothing did. ResponseDecoder is also
 * tested directly. The cancelling and closing tests wait until a request has reached the server
 * before they act, so that it is truly in flight.
 */
#include "http_test_support.h"

#include "platform/http/response_decoder.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

using testsupport::FakeResponse;
using testsupport::runTask;
using namespace std::chrono_literals;

namespace {

using HttpClientTest = HttpClientFixture;

TEST_F(HttpClientTest, SendsDefaultHeadersUnderPerRequestOnes)
{
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("X-Platform"), QStringLiteral("windows"));
    server.on("GET", "/api/v1/me", FakeResponse::envelope({ { "id", 1 } }));

    RequestOverrides overrides;
    // Spelled in lower case on purpose: header names match regardless of case, so this replaces
    // the default X-Platform instead of adding a second one.
    overrides.headers.set(QStringLiteral("x-platform"), QStringLiteral("linux"));
    overrides.headers.set(QStringLiteral("X-Request-Id"), QStringLiteral("abc"));
    // The lower-case method is sent as GET, as checked below.
    const HttpResponse response
        = runTask(client().request(QStringLiteral("/me"), QStringLiteral("get"), {}, {}, overrides));

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.data.dump(), R"({"code":0,"message":"ok","data":{"id":1}})");
    EXPECT_EQ(response.requestOptions.method, QStringLiteral("GET"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto &sent = server.requests().first();
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("X-Platform"), "linux");
    EXPECT_EQ(sent.header("X-Request-Id"), "abc");
    EXPECT_FALSE(sent.hasHeader("Content-Type")); // no body, no type
}

TEST_F(HttpClientTest, QueryValuesArriveAsWritten)
{
    // Client-wide parameters come before those of the request, so lang is first in the expected
    // list.
    options.queryParameters = Json { { "lang", "zh" } };
    server.on("GET", "/api/v1/search", FakeResponse::envelope(nullptr));

    // An array becomes one pair per element, ids=1 and ids=2, and a boolean becomes the word true.
    const Json query = { { "q", "a+b&c=d e" }, { "name", "中文 名" }, { "ids", { 1, 2 } }, { "flag", true } };
    runTask(client().request(QStringLiteral("/search"), QStringLiteral("GET"), {}, query));

    const auto &sent = server.requests().at(0);
    const QList<QPair<QString, QString>> expected = { { "lang", "zh" }, { "q", "a+b&c=d e" }, { "name", "中文 名" },
        { "ids", "1" }, { "ids", "2" }, { "flag", "true" } };
    EXPECT_EQ(sent.query, expected);
    // Looks at the undecoded query too. A bare plus is commonly read as a blank and a bare &
    // starts a new pair, so both must be escaped, and the blank is sent as %20.
    EXPECT_TRUE(sent.rawQuery.contains(QStringLiteral("a%2Bb%26c%3Dd%20e"))) << sent.rawQuery.toStdString();
}

TEST_F(HttpClientTest, EncodesEachKindOfBody)
{
    server.on("*", "/api/v1/echo", FakeResponse::envelope(nullptr));
    struct Case {
        const char *name;
        RequestBody body;
        std::optional<QString> contentTypeOverride;
        QByteArray expectedType;
        QByteArray expectedBody;
    };
    // A set type replaces the default for JSON, while raw bytes bring their own. The null row has
    // an empty expected type because no Content-Type is sent without a body.
    const QList<Case> cases = {
        { "JSON with the default type", Json { { "b", 1 }, { "a", "中" } }, std::nullopt, "application/json",
            R"({"b":1,"a":"中"})" },
        { "JSON with a set type", Json::array({ 1 }), QStringLiteral("application/merge-patch+json"),
            "application/merge-patch+json", "[1]" },
        { "raw bytes with their own type", RequestBody::raw("a=1", QStringLiteral("application/x-www-form-urlencoded")),
            std::nullopt, "application/x-www-form-urlencoded", "a=1" },
        { "a JSON null is no body", Json(nullptr), std::nullopt, "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous row's request, so the one at index 0 belongs to this row. The route
        // stays registered.
        server.clear();
        RequestOverrides overrides;
        overrides.contentType = c.contentTypeOverride;
        runTask(client().request(QStringLiteral("/echo"), QStringLiteral("PATCH"), c.body, {}, overrides));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().at(0).method, QStringLiteral("PATCH"));
        EXPECT_EQ(server.requests().at(0).header("Content-Type"), c.expectedType);
        EXPECT_EQ(server.requests().at(0).body, c.expectedBody);
    }
}

TEST_F(HttpClientTest, DecodesBodiesByResponseType)
{
    server.on("GET", "/api/v1/empty", FakeResponse::raw(200, QByteArray()));
    server.on("GET", "/api/v1/text", FakeResponse::raw(200, "not json 文本"));
    server.on("GET", "/api/v1/number", FakeResponse::raw(200, "12.0", "application/json"));
    struct Case {
        const char *name;
        QString path;
        ResponseType type;
        Json expected;
    };
    // The same bytes are asked for in different ways: "12.0" is a number as JSON and a string as
    // plain. Text that fails to parse as JSON is handed over as a string instead of raising an
    // error.
    const QList<Case> cases = {
        { "empty JSON body is null", QStringLiteral("/empty"), ResponseType::json, nullptr },
        { "text that is not JSON stays text", QStringLiteral("/text"), ResponseType::json, "not json 文本" },
        { "JSON keeps 12.0 a float", QStringLiteral("/number"), ResponseType::json, 12.0 },
        { "plain gives the text", QStringLiteral("/number"), ResponseType::plain, "12.0" },
        { "bytes leave data null", QStringLiteral("/text"), ResponseType::bytes, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RequestOverrides overrides;
        overrides.responseType = c.type;
        const HttpResponse response = runTask(client().request(c.path, QStringLiteral("GET"), {}, {}, overrides));
        EXPECT_EQ(response.data, c.expected);
        // JSON numbers 12 and 12.0 compare equal, so the line above can't tell them apart; their
        // dumps can.
        EXPECT_EQ(response.data.dump(), c.expected.dump());
    }
}

TEST_F(HttpClientTest, StatusOutsideSuccessIsBadResponseWithDecodedBody)
{
    // An error status still has its body decoded, so callers can read the code and message the
    // service sent.
    server.on("POST", "/api/v1/orders",
        FakeResponse::json(422, { { "code", 42201 }, { "message", " 参数错误 " }, { "data", { { "field", "x" } } } }));
    server.on("GET", "/api/v1/down", FakeResponse::raw(503, "<html>busy</html>", "text/html"));

    const auto invalid
        = failureOf<HttpError>(client().request(QStringLiteral("/orders"), QStringLiteral("POST"), Json::object()));
    EXPECT_EQ(invalid.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(invalid.statusCode(), 422);
    EXPECT_EQ(invalid.response()->statusMessage, QStringLiteral("Unprocessable Entity"));
    EXPECT_EQ(invalid.response()->data["code"], 42201);
    // The error carries the path as the caller gave it, without the base address.
    EXPECT_EQ(invalid.requestOptions().path, QStringLiteral("/orders"));

    const auto down = failureOf<HttpError>(client().request(QStringLiteral("/down")));
    EXPECT_EQ(down.statusCode(), 503);
    // A body that isn't JSON, such as a gateway's HTML page, is kept as text.
    EXPECT_EQ(down.response()->data, "<html>busy</html>");
}

TEST_F(HttpClientTest, AnAcceptedStatusIsAnAnswer)
{
    server.on("GET", "/api/v1/friends", FakeResponse::raw(304, QByteArray()).withHeader("ETag", "\"v1\""));
    RequestOverrides overrides;
    // Makes 304 a normal result for this one request instead of an HttpError.
    overrides.acceptedStatuses = { 304 };
    const HttpResponse response = runTask(client().request(QStringLiteral("/friends"), QStringLiteral("GET"), {}, {}, overrides));
    EXPECT_EQ(response.statusCode, 304);
    // Sent as ETag and found as etag, since the lookup ignores case.
    EXPECT_EQ(response.headers.value(QStringLiteral("etag")), QStringLiteral("\"v1\""));
    // The same request without the override fails, so accepting a status doesn't carry over to
    // later requests.
    const auto refused = failureOf<HttpError>(client().request(QStringLiteral("/friends")));
    EXPECT_EQ(refused.statusCode(), 304);
}

TEST_F(HttpClientTest, ConnectionRefusedIsConnectionError)
{
    // A port that was just free: nothing listens there any more.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        // Read while the probe still listens; the port is given up when the block ends.
        closedPort = probe.serverPort();
    }
    options.baseUrl = QStringLiteral("http://127.0.0.1:") + QString::number(closedPort);
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/x")));
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionError);
    // No answer arrived, so there is no response to look at, just the text of the error.
    EXPECT_FALSE(error.response());
    EXPECT_FALSE(error.errorText().isEmpty());
}

TEST_F(HttpClientTest, RedirectPolicyIsThePerClientSetting)
{
    server.on("GET", "/api/v1/old", FakeResponse::redirect(302, "/api/v1/new"));
    server.on("GET", "/api/v1/new", FakeResponse::envelope("moved"));
    server.on("GET", "/api/v1/loop", FakeResponse::redirect(302, "/api/v1/loop"));

    // With redirects off, the 302 itself comes back as a bad response. Its location header stays
    // readable, and the count shows that the target wasn't requested.
    options.followRedirects = false;
    {
        const auto error = failureOf<HttpError>(client().request(QStringLiteral("/old")));
        EXPECT_EQ(error.kind(), HttpErrorKind::badResponse);
        EXPECT_EQ(error.statusCode(), 302);
        EXPECT_EQ(error.response()->headers.value(QStringLiteral("location")), QStringLiteral("/api/v1/new"));
        EXPECT_EQ(server.requestCount("GET", "/api/v1/new"), 0);
    }
    // The client made with redirects off has to go first, so that the next client() call works
    // with the options set below.
    destroyClient();
    options.followRedirects = true;
    options.maxRedirects = 3;
    const HttpResponse moved = runTask(client().request(QStringLiteral("/old")));
    EXPECT_EQ(moved.statusCode, 200);
    EXPECT_EQ(moved.data["data"], "moved");
    // The final address is that of the redirect's target, not the one asked for.
    EXPECT_EQ(moved.finalUrl.path(), QStringLiteral("/api/v1/new"));

    // The route points at itself, so only the limit on redirects ends this request.
    const auto loop = failureOf<HttpError>(client().request(QStringLiteral("/loop")));
    EXPECT_EQ(loop.kind(), HttpErrorKind::badResponse);
    // The first request and three redirects at least; Qt's own bookkeeping sometimes lets a few more out
    // before it gives up, but far fewer than its default of 50.
    EXPECT_GE(server.requestCount("GET", "/api/v1/loop"), 4);
    EXPECT_LT(server.requestCount("GET", "/api/v1/loop"), 12);
}

TEST_F(HttpClientTest, RefusesHeadersThatWouldSplitTheRequest)
{
    server.on("GET", "/api/v1/x", FakeResponse::envelope(nullptr));
    RequestOverrides overrides;
    // Written out unchecked, the line break would end this header and begin a second one. The
    // client must refuse the whole request.
    overrides.headers.set(QStringLiteral("X-Device-Id"), QStringLiteral("abc\r\nAuthorization: Bearer stolen"));
    const auto error
        = failureOf<HttpError>(client().request(QStringLiteral("/x"), QStringLiteral("GET"), {}, {}, overrides));
    EXPECT_EQ(error.kind(), HttpErrorKind::unknown);
    // Waits until nothing is in flight before looking at the server, as a request sent late would
    // otherwise go unnoticed.
    testsupport::runUntilIdle([&] { return client().inFlightCount() == 0; });
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, KeepsNoCookiesBetweenRequests)
{
    // Path=/ makes the cookie apply to every path on the server, so a client with a cookie store
    // would send it with the second request.
    server.on(
        "GET", "/api/v1/login", FakeResponse::envelope(nullptr).withHeader("Set-Cookie", "session=secret; Path=/"));
    runTask(client().request(QStringLiteral("/login")));
    runTask(client().request(QStringLiteral("/login")));
    ASSERT_EQ(server.requests().size(), 2);
    // Looks at the second request, the first one that could carry the cookie.
    EXPECT_FALSE(server.requests().at(1).hasHeader("Cookie"));
}

TEST_F(HttpClientTest, UploadsFormWithProgress)
{
    server.on("POST", "/api/v1/uploads", FakeResponse::envelope({ { "url", "https://cdn/x.png" } }));
    FormData form;
    form.addField(QStringLiteral("title"), QStringLiteral("标题"));
    // A quote would end the quoted name in the part's header early, so it has to be escaped; it
    // arrives as na%22me.
    form.addField(QStringLiteral("na\"me"), QStringLiteral("v"));
    // Holds bytes that aren't valid UTF-8, so treating the file as text on the way would change
    // it.
    const QByteArray image(300 * 1024, '\x89');
    form.addFile(QStringLiteral("avatar"), image, QStringLiteral("头像.png"), QStringLiteral("image/png"));

    QList<QPair<qint64, qint64>> progress;
    RequestOverrides overrides;
    overrides.contentType = QStringLiteral("multipart/form-data"); // the form's own type with its boundary wins
    const HttpResponse response = runTask(client().request(QStringLiteral("/uploads"), QStringLiteral("POST"), form, {},
        overrides, {}, [&progress](qint64 sent, qint64 total) {
            progress.append({ sent, total });
        }));

    EXPECT_EQ(response.data["data"]["url"], "https://cdn/x.png");
    const auto &sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Content-Type"), "multipart/form-data; boundary=" + form.boundary());
    const auto sections = sent.formSections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].name, QStringLiteral("title"));
    EXPECT_EQ(QString::fromUtf8(sections[0].body), QStringLiteral("标题"));
    EXPECT_EQ(sections[1].name, QStringLiteral("na%22me"));
    EXPECT_EQ(sections[2].name, QStringLiteral("avatar"));
    EXPECT_EQ(sections[2].filename, QStringLiteral("头像.png"));
    EXPECT_EQ(sections[2].contentType, "image/png");
    EXPECT_EQ(sections[2].body, image);

    ASSERT_FALSE(progress.isEmpty());
    // Progress counts the whole encoded body, with boundaries and part headers, not just the
    // image's 300 KiB. The last report has sent equal to total.
    EXPECT_EQ(progress.last().first, sent.body.size());
    EXPECT_EQ(progress.last().second, sent.body.size());
    // Reports may repeat a value but must not go backwards.
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
}

TEST_F(HttpClientTest, DecodesLargeJsonBodiesOffTheUiThread)
{
    Json big = Json::array();
    for (int i = 0; i < 3000; ++i)
        big.push_back({ { "id", i }, { "name", "第" + std::to_string(i) + "项" } });
    // Guards the test itself: if the threshold were raised above this body's size, the list would
    // have to grow too.
    ASSERT_GE(big.dump().size(), std::size_t(ResponseDecoder::kOffThreadBytes));
    server.on("GET", "/api/v1/big", FakeResponse::envelope(big));
    server.on("GET", "/api/v1/small", FakeResponse::envelope({ { "id", 1 } }));

    // The count belongs to the class and not to one client, so earlier tests may have raised it.
    // Only the difference means something.
    int before = ResponseDecoder::offThreadDecodeCount();
    const HttpResponse small = runTask(client().request(QStringLiteral("/small")));
    EXPECT_EQ(ResponseDecoder::offThreadDecodeCount(), before);
    EXPECT_EQ(small.data["data"]["id"], 1);

    const HttpResponse large = runTask(client().request(QStringLiteral("/big")));
    // Exactly one more: the small answer was decoded on the calling thread, the large one on
    // another.
    EXPECT_EQ(ResponseDecoder::offThreadDecodeCount(), before + 1);
    EXPECT_EQ(large.data["data"], big);
}

TEST(ResponseDecoderTest, ChoosesTheThreadByDeclaredLengthElseByReceivedSize)
{
    const QByteArray small = R"({"a":1})";
    // With its quotes this is two bytes above the threshold, and still valid JSON.
    const QByteArray large = '"' + QByteArray(ResponseDecoder::kOffThreadBytes, 'x') + '"';
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<qint64> contentLength;
        int offThread;
    };
    // The last two rows set the declared length against the real size. A small body declared at
    // the threshold goes to another thread, and a large one declared one byte below it doesn't, so
    // the declared length wins where there is one.
    const QList<Case> cases = {
        { "small body, no length", small, std::nullopt, 0 },
        { "large body, no length", large, std::nullopt, 1 },
        { "length at the threshold", small, ResponseDecoder::kOffThreadBytes, 1 },
        { "length just below it", large, ResponseDecoder::kOffThreadBytes - 1, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = ResponseDecoder::offThreadDecodeCount();
        const Json decoded = runTask(ResponseDecoder::decode(c.body, c.contentLength, ResponseType::json));
        EXPECT_EQ(ResponseDecoder::offThreadDecodeCount() - before, c.offThread);
        // The choice of thread must not change the result.
        EXPECT_EQ(decoded, ResponseDecoder::decodeJson(c.body));
    }
}

TEST_F(HttpClientTest, CancelBeforeAndDuringTheRequest)
{
    server.on("GET", "/api/v1/slow", FakeResponse::envelope(nullptr).withDelay(3000));

    // The token is cancelled before the request is made, so the request has to fail without
    // reaching the server.
    auto early = CancelToken::create();
    early->cancel();
    const auto before
        = failureOf<HttpError>(client().request(QStringLiteral("/slow"), QStringLiteral("GET"), {}, {}, {}, early));
    EXPECT_EQ(before.kind(), HttpErrorKind::cancel);
    // The text used when cancel() is called without a reason.
    EXPECT_EQ(before.message(), QStringLiteral("请求已取消"));
    testsupport::runUntilIdle([&] { return client().inFlightCount() == 0; });
    EXPECT_TRUE(server.requests().isEmpty());

    // Cancelled once the request has reached the server, which would answer only after 3 s.
    auto token = CancelToken::create();
    // Takes the place of the route above, since the latest registration answers. The handler runs
    // when the request arrives, so the cancel falls between sending and answering without any
    // timing guess.
    server.on("GET", "/api/v1/slow", [token](const testsupport::RecordedRequest &) {
        token->cancel(QStringLiteral("页面已关闭"));
        return FakeResponse::envelope(nullptr).withDelay(3000);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const auto during
        = failureOf<HttpError>(client().request(QStringLiteral("/slow"), QStringLiteral("GET"), {}, {}, {}, token));
    EXPECT_EQ(during.kind(), HttpErrorKind::cancel);
    EXPECT_EQ(during.message(), QStringLiteral("页面已关闭"));
    // Well below the 3 s delay, which shows that the cancel ended the wait and not the answer.
    EXPECT_LT(elapsed.elapsed(), 1000);
    // One request in total: the one cancelled beforehand was never sent.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(client().inFlightCount(), 0);
}

TEST_F(HttpClientTest, ForcedCloseAbortsRequestsInFlight)
{
    server.on("GET", "/api/v1/hang", FakeResponse::never());
    server.on("GET", "/api/v1/slow", FakeResponse::envelope("late").withDelay(100));

    std::optional<HttpError> first;
    std::optional<HttpError> second;
    // Stores the error of a request that runs beside others. It captures nothing and takes its
    // inputs as parameters, because a coroutine's frame keeps parameters but not the captures of
    // its lambda. The slot is a reference, so it has to outlive the task.
    auto capture = [](std::optional<HttpError> &slot, QCoro::Task<HttpResponse> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const HttpError &error) {
            slot = error;
        }
    };
    // Both requests start here without being awaited, which lets them be in flight together.
    auto a = capture(first, client().request(QStringLiteral("/hang")));
    auto b = capture(second, client().request(QStringLiteral("/hang")));
    // Closing earlier could hit requests that hadn't been sent yet, a different case from the one
    // tested.
    testsupport::runUntil([this] { return server.requests().size() == 2; });

    client().close(true);
    EXPECT_TRUE(client().isClosed());
    // Both slots must be filled before the loop below dereferences them.
    testsupport::runUntil([&] { return first && second; });
    for (const auto *error : { &*first, &*second }) {
        EXPECT_EQ(error->kind(), HttpErrorKind::cancel);
        EXPECT_EQ(error->message(), QStringLiteral("HTTP 客户端已关闭"));
    }
    // A closed client refuses new requests as cancelled. The count staying at 2 shows that this
    // one wasn't sent.
    const auto afterClose = failureOf<HttpError>(client().request(QStringLiteral("/slow")));
    EXPECT_EQ(afterClose.kind(), HttpErrorKind::cancel);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(HttpClientTest, GracefulCloseLetsRequestsInFlightFinish)
{
    server.on("GET", "/api/v1/slow", FakeResponse::envelope("late").withDelay(100));
    auto task = client().request(QStringLiteral("/slow"));
    // The request must be under way before the close, or it would count as a new one and be
    // refused. The 100 ms delay keeps the answer from arriving first.
    testsupport::runUntil([this] { return !server.requests().isEmpty(); });
    client().close(false);
    // The answer comes after close(false) and still reaches the caller.
    EXPECT_EQ(runTask(std::move(task)).data["data"], "late");
}

TEST_F(HttpClientTest, DestroyingTheClientFailsItsRequestsAsCancelled)
{
    server.on("GET", "/api/v1/hang", FakeResponse::never());
    auto task = client().request(QStringLiteral("/hang"));
    testsupport::runUntil([this] { return !server.requests().isEmpty(); });
    // The task is still held here and must end with an error, not wait for a client that no longer
    // exists.
    destroyClient();
    const auto error = failureOf<HttpError>(std::move(task));
    EXPECT_EQ(error.kind(), HttpErrorKind::cancel);
    // Differs from the text after close(true), so the two causes can be told apart.
    EXPECT_EQ(error.message(), QStringLiteral("HTTP 客户端已销毁"));
}

} // namespace
