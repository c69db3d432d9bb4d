#include "chat/chat_test_socket.h"
#include "http/api_router.h"
#include "support/platform_harness.h"
#include "support/raw_http_client.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using servertest::PlatformHarness;
using servertest::RawHttpClient;
using servertest::waitUntil;

namespace {

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray head(const QByteArray &method, const QByteArray &path, qint64 length, const QByteArray &extra = {})
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(length) + "\r\n" + extra + "\r\n";
}

class PlatformRequestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.platform().router().add("POST", QStringLiteral("/api/v1/test/number"), [](ApiRequest &request) {
            return ApiReply::ok(Json{{"n", request.requireInteger("n")}});
        }, {RouteAccess::Anyone});
    }

    PlatformHarness harness;
};

TEST_F(PlatformRequestLimitsTest, DocumentsNestedPastTheLimitAreRefusedAndTheServerLives)
{
    EXPECT_TRUE(json::parse(nested(json::kMaxDepth)).has_value());
    EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1)).has_value());
    EXPECT_FALSE(json::parse("{\"a\":" + nested(json::kMaxDepth) + "}").has_value());

    // A sign-in copies its body, one call per level: this one used to take the server down, with no token.
    const QByteArray deep = nested(30000);
    const auto signIn = harness.callRaw("POST", QStringLiteral("/api/v1/auth/sessions"),
        R"({"login_type":"password","phone":)" + deep + "}", "application/json");
    EXPECT_EQ(signIn.status, 400);
    EXPECT_EQ(signIn.code(), 40001);
    EXPECT_EQ(harness.callRaw("GET", QStringLiteral("/health"), deep, "application/json").status, 200);
    const auto refused = harness.callRaw("POST", QStringLiteral("/api/v1/test/number"), deep, "application/json");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.code(), 40001);
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/test/number"), Json{{"n", 3}}).data()["n"], 3);
}

TEST_F(PlatformRequestLimitsTest, IntegersOutsideSixtyFourBitsAreRefusedNotWrapped)
{
    struct Case {
        const char *body;
        std::optional<qint64> read;
    };
    const QList<Case> cases{
        {R"({"n":9223372036854775807})", std::numeric_limits<qint64>::max()},
        {R"({"n":-9223372036854775808})", std::numeric_limits<qint64>::min()},
        {R"({"n":4.0})", 4},
        {R"({"n":"-12"})", -12},
        {R"({"n":9223372036854775808})", std::nullopt},
        {R"({"n":18446744073709551615})", std::nullopt},
        {R"({"n":18446744073709551616})", std::nullopt},
        {R"({"n":9.3e18})", std::nullopt},
        {R"({"n":-1e300})", std::nullopt},
        {R"({"n":1e400})", std::nullopt},
        {R"({"n":"99999999999999999999"})", std::nullopt},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.body);
        const auto answer = harness.callRaw("POST", QStringLiteral("/api/v1/test/number"), item.body, "application/json");
        if (item.read) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(json::integer(answer.data(), "n"), item.read);
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(answer.code(), 40001);
        }
    }
}

// A list past what its route takes is refused before its entries are read: each was compared with every one before
// it, so 50,000 topics held the server for seconds. The body limit now lets through about 10,000.
TEST_F(PlatformRequestLimitsTest, LongListsInABodyAreRefusedBeforeTheirEntriesAreRead)
{
    const QString token = harness.tokenFor(10001);
    Json topics = Json::array();
    for (int id = 1; id <= 10000; ++id)
        topics.push_back(id);
    const auto post = harness.call("POST", QStringLiteral("/api/v1/posts"), Json{{"content", "长列表"}, {"topic_ids", topics}}, token);
    EXPECT_EQ(post.status, 400);
    EXPECT_EQ(json::string(post.envelope, "message"), QStringLiteral("话题参数无效"));
}

// A body past its route's limit is answered from the request's head, before any of it is sent.
TEST_F(PlatformRequestLimitsTest, ABodyPastItsRouteLimitIsRefusedFromItsHead)
{
    struct Case {
        const char *method;
        const char *path;
        qint64 length;
        qint64 code;
    };
    const QList<Case> cases{
        {"POST", "/api/v1/test/number", BodyLimit::kJsonBytes + 1, 41300},
        {"GET", "/health", 200LL * 1024 * 1024, 41300},
        {"POST", "/api/v1/no/such/route", BodyLimit::kJsonBytes + 1, 41300},
        {"POST", "/api/v1/media/images", 20LL * 1024 * 1024 + 64 * 1024 + 1, 41301},
        {"POST", "/api/v2/post-images", 20LL * 1024 * 1024 + 64 * 1024 + 1, 41301},
        {"POST", "/im/uploads", 100LL * 1024 * 1024 + 1, 6017},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.path);
        RawHttpClient client(harness.platform().port());
        client.send(head(item.method, item.path, item.length));
        const QByteArray answer = client.answer();
        EXPECT_EQ(servertest::rawStatus(answer), 413);
        EXPECT_EQ(json::integer(servertest::rawEnvelope(answer), "code"), item.code);
    }
    RawHttpClient chunked(harness.platform().port());
    chunked.send("POST /api/v1/test/number HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(servertest::rawStatus(chunked.answer()), 411);
}

TEST_F(PlatformRequestLimitsTest, OthersAreAnsweredWhileABigBodyIsRefused)
{
    RawHttpClient sender(harness.platform().port());
    const qint64 size = 4LL * 1024 * 1024;
    sender.send(head("POST", "/health", size) + QByteArray(size, 'x'));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
    const QByteArray answer = sender.answer();
    EXPECT_EQ(servertest::rawStatus(answer), 413);
    EXPECT_EQ(json::integer(servertest::rawEnvelope(answer), "code"), 41300);
}

// Bodies inside their limit are counted to their end, so the next request on the connection is read as one.
TEST_F(PlatformRequestLimitsTest, RequestsWithinTheirLimitKeepTheConnectionGoing)
{
    RawHttpClient client(harness.platform().port());
    const QByteArray body = R"({"n":7,"pad":")" + QByteArray(BodyLimit::kJsonBytes - 100, 'x') + "\"}";
    client.send(head("POST", "/api/v1/test/number", body.size()) + body.left(1000));
    client.send(body.mid(1000));
    const QByteArray first = client.answer();
    EXPECT_EQ(servertest::rawStatus(first), 200);
    EXPECT_EQ(json::integer(servertest::rawEnvelope(first)["data"], "n"), 7);
    client.send(head("POST", "/api/v1/test/number", 7) + R"({"n":8})" + head("GET", "/health", 0));
    EXPECT_EQ(json::integer(servertest::rawEnvelope(client.answer())["data"], "n"), 8);
    EXPECT_EQ(servertest::rawStatus(client.answer()), 200);
}

// Only a real WebSocket handshake on the chat path leaves the connection to the socket handler: any other request
// that names an upgrade is held to its route's limit (an Upgrade header used to turn the limit off for the whole
// connection, so 200 MB went into memory), and a handshake that is not one is answered instead of left hanging.
TEST_F(PlatformRequestLimitsTest, OnlyARealSocketHandshakeLeavesTheGuard)
{
    const QByteArray key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    const QByteArray handshake = "Upgrade: websocket\r\nConnection: Upgrade\r\n" + key;
    struct Case {
        const char *name;
        QByteArray method;
        QByteArray path;
        QByteArray extra;
    };
    const QList<Case> oversized{
        {"another protocol", "POST", "/api/v1/test/number", "Upgrade: h2c\r\nConnection: Upgrade\r\n"},
        {"a handshake by POST", "POST", "/im/socket", handshake},
        {"a handshake on another path", "GET", "/health", handshake},
        {"a handshake with a body", "GET", "/im/socket", handshake},
        {"no Connection: Upgrade", "GET", "/im/socket", "Upgrade: websocket\r\n" + key},
        {"no key", "GET", "/im/socket", "Upgrade: websocket\r\nConnection: Upgrade\r\n"},
    };
    for (const Case &item : oversized) {
        SCOPED_TRACE(item.name);
        RawHttpClient client(harness.platform().port());
        client.send(head(item.method, item.path, 200LL * 1024 * 1024, item.extra));
        const QByteArray answer = client.answer();
        EXPECT_EQ(servertest::rawStatus(answer), 413);
        EXPECT_EQ(json::integer(servertest::rawEnvelope(answer), "code"), 41300);
    }

    struct Refused {
        const char *name;
        QByteArray path;
        QByteArray extra;
        int status;
    };
    const QList<Refused> refused{
        {"no Connection: Upgrade", "/im/socket", "Upgrade: websocket\r\n" + key, 400},
        {"no key", "/im/socket", "Upgrade: websocket\r\nConnection: Upgrade\r\n", 400},
        {"another path", "/api/v1/home", handshake, 404},
    };
    for (const Refused &item : refused) {
        SCOPED_TRACE(item.name);
        RawHttpClient client(harness.platform().port());
        client.send("GET " + item.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + item.extra + "\r\n");
        EXPECT_EQ(servertest::rawStatus(client.answer()), item.status);
    }
    servertest::ChatTestSocket socket(harness.origin());
    EXPECT_EQ(servertest::chatCodeOf(socket.login(harness.platform(), 10001)), 0);
}

// A large body is read off the event loop before its handler runs; the connection's answers still come in the order
// of its requests, those behind it waiting for it, and other connections are answered meanwhile.
TEST_F(PlatformRequestLimitsTest, AnswersKeepTheOrderOfTheirRequestsWhileALargeBodyIsRead)
{
    const QByteArray large = R"({"n":1,"pad":[)" + QByteArray(BodyLimit::kJsonBytes / 3 - 20, '0').replace("0", "{},") + "{}]}";
    ASSERT_LE(large.size(), BodyLimit::kJsonBytes);
    RawHttpClient client(harness.platform().port());
    client.send(head("POST", "/api/v1/test/number", large.size()) + large + head("POST", "/api/v1/test/number", 7)
        + R"({"n":2})" + head("GET", "/health", 0) + head("POST", "/api/v1/test/number", large.size()) + large);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
    for (const qint64 expected : {1, 2, 0, 1}) {
        SCOPED_TRACE(expected);
        const QByteArray answer = client.answer();
        ASSERT_EQ(servertest::rawStatus(answer), 200);
        EXPECT_EQ(json::integer(servertest::rawEnvelope(answer)["data"], "n"), expected == 0 ? std::nullopt : std::optional(expected));
    }
}

} // namespace
