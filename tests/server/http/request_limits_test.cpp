#include "http/api_router.h"
#include "support/platform_harness.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using servertest::PlatformHarness;
using servertest::waitUntil;

namespace {

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A raw connection to the platform: writes bytes as they are and collects what comes back.
class RawHttpClient final {
public:
    explicit RawHttpClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            throw std::runtime_error("no connection");
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Waits for one whole answer (head and the body its Content-Length names) and takes it off what came.
    QByteArray answer()
    {
        QByteArray found;
        waitUntil([&] {
            const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return false;
            const QByteArray head = m_received.left(headEnd).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (m_received.size() < headEnd + 4 + length)
                return false;
            found = m_received.left(headEnd + 4 + length);
            m_received.remove(0, found.size());
            return true;
        }, 5000);
        return found;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

int statusOf(const QByteArray &answer)
{
    return answer.mid(9, 3).toInt();
}

Json envelopeOf(const QByteArray &answer)
{
    return json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4)).value_or(Json());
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
        EXPECT_EQ(statusOf(answer), 413);
        EXPECT_EQ(json::integer(envelopeOf(answer), "code"), item.code);
    }
    RawHttpClient chunked(harness.platform().port());
    chunked.send("POST /api/v1/test/number HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(statusOf(chunked.answer()), 411);
}

TEST_F(PlatformRequestLimitsTest, OthersAreAnsweredWhileABigBodyIsRefused)
{
    RawHttpClient sender(harness.platform().port());
    const qint64 size = 4LL * 1024 * 1024;
    sender.send(head("POST", "/health", size) + QByteArray(size, 'x'));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/health")).status, 200);
    const QByteArray answer = sender.answer();
    EXPECT_EQ(statusOf(answer), 413);
    EXPECT_EQ(json::integer(envelopeOf(answer), "code"), 41300);
}

// Bodies inside their limit are counted to their end, so the next request on the connection is read as one.
TEST_F(PlatformRequestLimitsTest, RequestsWithinTheirLimitKeepTheConnectionGoing)
{
    RawHttpClient client(harness.platform().port());
    const QByteArray body = R"({"n":7,"pad":")" + QByteArray(BodyLimit::kJsonBytes - 100, 'x') + "\"}";
    client.send(head("POST", "/api/v1/test/number", body.size()) + body.left(1000));
    client.send(body.mid(1000));
    const QByteArray first = client.answer();
    EXPECT_EQ(statusOf(first), 200);
    EXPECT_EQ(json::integer(envelopeOf(first)["data"], "n"), 7);
    client.send(head("POST", "/api/v1/test/number", 7) + R"({"n":8})" + head("GET", "/health", 0));
    EXPECT_EQ(json::integer(envelopeOf(client.answer())["data"], "n"), 8);
    EXPECT_EQ(statusOf(client.answer()), 200);
}

} // namespace
