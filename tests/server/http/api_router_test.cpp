/*
 * Adds two routes to a running platform's router, calls them through the harness and checks the
 * answers. The GET route echoes its parsed parameters and the caller's id. The POST route counts
 * how often its handler is entered, which tells a write that was done again from an answer that
 * was replayed. Each test gets a new fixture, so its count starts at zero.
 */
#include "http/api_error.h"
#include "http/api_router.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::PlatformHarness;

namespace {

// A harness with a few routes of the test's own on the platform's router.
class ApiRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApiRouter &router = harness.platform().router();
        router.add("GET", QStringLiteral("/api/v1/test/items/:item_id/notes/:note_id"), [](ApiRequest &request) {
            Json data = Json::object();
            data["item"] = request.idParam(QStringLiteral("item_id"));
            data["note"] = json::utf8(request.param(QStringLiteral("note_id")));
            data["user"] = request.userId();
            return ApiReply::ok(data);
        }, {RouteAccess::OptionalUser});
        router.add("POST", QStringLiteral("/api/v1/test/counter"), [this](ApiRequest &request) {
            // Counted before the body is read, so even a call whose text is then refused would
            // show.
            ++writes;
            Json data = Json::object();
            data["write"] = writes;
            data["text"] = json::utf8(request.requireText("text"));
            return ApiReply::ok(data);
        }, {RouteAccess::User, true});
    }

    PlatformHarness harness;
    int writes = 0;
};

TEST_F(ApiRouterTest, MatchesParametersAndAnswersTheEnvelope)
{
    // %C3%A4 is ä in UTF-8, so the parameter has to be percent-decoded before the handler sees it.
    const auto answer = harness.call("GET", QStringLiteral("/api/v1/test/items/42/notes/n%C3%A4"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.data()["item"], 42);
    EXPECT_EQ(answer.data()["note"], "nä");
    EXPECT_EQ(answer.data()["user"], 0);
    EXPECT_TRUE(answer.envelope["trace_id"].is_string());

    // An id that is not a positive decimal is an unknown item, not a crash or a parse of a prefix.
    for (const char *bad : {"0", "-1", "4a", "99999999999999999999"}) {
        // Reading only leading digits would turn 4a into item 4, and the twenty nines are past the
        // largest 64-bit integer, about 9.2e18.
        SCOPED_TRACE(bad);
        const auto refused = harness.call("GET", QStringLiteral("/api/v1/test/items/%1/notes/x").arg(QLatin1String(bad)));
        EXPECT_EQ(refused.status, 404);
        EXPECT_EQ(refused.code(), 40401);
    }
    // A path one segment short matches no route, while a known path with another method has a code
    // of its own.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/test/items/1/notes")).code(), 40400);
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v1/test/items/1/notes/2")).code(), 40500);
}

TEST_F(ApiRouterTest, BearerTokensSignRequestsInAndBadOnesAreRefreshable)
{
    const QString token = harness.tokenFor(10001);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/test/items/1/notes/a"), nullptr, token).data()["user"], 10001);

    // Optional sign-in lets a request without a token through, but a token that is sent must still
    // be a known one.
    const auto unknown = harness.call("GET", QStringLiteral("/api/v1/test/items/1/notes/a"), nullptr, QStringLiteral("nope"));
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.code(), 40102);

    const auto anonymous = harness.call("POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "x"}});
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.code(), 40101);
    // Zero shows that the refusal came before the handler was entered.
    EXPECT_EQ(writes, 0);
}

TEST_F(ApiRouterTest, AnIdempotentWriteIsDoneOncePerKeyAndBody)
{
    const QString token = harness.tokenFor(10001);
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "k-1"}};
    const auto first = harness.call("POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "a"}}, token, key);
    const auto again = harness.call("POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "a"}}, token, key);
    EXPECT_EQ(first.data()["write"], 1);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
    EXPECT_EQ(writes, 1);

    const auto otherBody = harness.call("POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "b"}}, token, key);
    EXPECT_EQ(otherBody.status, 422);
    EXPECT_EQ(otherBody.code(), 42209);

    // Another user's same key is another intent.
    const auto otherUser = harness.call(
        "POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "a"}}, harness.tokenFor(10002), key);
    // The number is 2, not 3, because the refused body above never reached the handler.
    EXPECT_EQ(otherUser.data()["write"], 2);
    // Without a key every write counts.
    harness.call("POST", QStringLiteral("/api/v1/test/counter"), Json{{"text", "a"}}, token);
    EXPECT_EQ(writes, 3);
}

} // namespace
