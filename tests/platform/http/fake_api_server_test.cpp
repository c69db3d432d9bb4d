/*
 * Tests the scripted server that other HTTP tests rely on: which handler answers a request, and
 * what is recorded about it. Requests go through the real client, whose base address adds the
 * /api/v1 seen in the routes.
 */
#include "http_test_support.h"

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

using FakeApiServerTest = HttpClientFixture;

TEST_F(FakeApiServerTest, RoutesByExactPathPrefixAndPatternLatestFirst)
{
    auto answer
        = [](const char *who) { return [who](const RecordedRequest &) { return FakeResponse::envelope(who); }; };
    // Registered from the broadest to the narrowest, because the latest match wins. In the reverse
    // order the prefix would answer all four cases.
    server.onPrefix("*", "/api/v1/users/", answer("prefix"));
    server.onMatch("GET", QRegularExpression(QStringLiteral("/api/v1/users/[0-9]+")), answer("pattern"));
    server.on("GET", "/api/v1/users/7", answer("exact"));
    struct Case {
        QString path;
        QString method;
        Json expected;
    };
    // The DELETE case falls to the prefix, as the pattern is registered for GET.
    const QList<Case> cases = {
        { QStringLiteral("/users/7"), QStringLiteral("GET"), "exact" },
        { QStringLiteral("/users/8"), QStringLiteral("GET"), "pattern" },
        { QStringLiteral("/users/8/posts"), QStringLiteral("GET"), "prefix" }, // the pattern must match the whole path
        { QStringLiteral("/users/8"), QStringLiteral("DELETE"), "prefix" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + ' ' + c.method.toStdString());
        EXPECT_EQ(runTask(client().request(c.path, c.method)).data["data"], c.expected);
    }
    // Counts are kept by method and path together, so the two requests to the same path count once
    // each.
    EXPECT_EQ(server.requestCount("GET", "/api/v1/users/8"), 1);
    EXPECT_EQ(server.requestCount("DELETE", "/api/v1/users/8"), 1);

    // A path without a route gets a 404 with a JSON body.
    const auto unmatched = failureOf<HttpError>(client().request(QStringLiteral("/nowhere")));
    EXPECT_EQ(unmatched.statusCode(), 404);
    EXPECT_EQ(unmatched.response()->data["code"], 40400);
}

TEST_F(FakeApiServerTest, RecordsRequestsInOrderWithParsedBodies)
{
    server.on("*", "/api/v1/echo", FakeResponse::envelope(nullptr));
    runTask(client().request(
        QStringLiteral("/echo"), QStringLiteral("POST"), Json { { "b", 2 }, { "a", 1 } }, Json { { "k", "v" } }));
    runTask(client().request(
        QStringLiteral("/echo"), QStringLiteral("PUT"), RequestBody::raw("plain", QStringLiteral("text/plain"))));
    ASSERT_EQ(server.requests().size(), 2);
    const auto &first = server.requests().at(0);
    EXPECT_EQ(first.method, QStringLiteral("POST"));
    EXPECT_EQ(first.queryValue(QStringLiteral("k")), QStringLiteral("v"));
    ASSERT_TRUE(first.json);
    // "b" stays before "a": the order of keys is kept as written, not sorted.
    EXPECT_EQ(first.json->dump(), R"({"b":2,"a":1})");
    EXPECT_EQ(server.requests().at(1).method, QStringLiteral("PUT"));
    // A body of plain text leaves the parsed JSON unset.
    EXPECT_FALSE(server.requests().at(1).json);
    server.clear();
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
