#include "chat/chat_test_socket.h"
#include "http/connection_limits.h"
#include "support/platform_harness.h"
#include "support/raw_http_client.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using servertest::PlatformHarness;
using servertest::RawHttpClient;
using servertest::rawEnvelope;
using servertest::rawStatus;
using servertest::waitUntil;

namespace {

constexpr int kConnectionTestTimeoutMs = 1000;

ConnectionLimits shortConnectionTimes()
{
    ConnectionLimits limits;
    limits.headTimeoutMs = kConnectionTestTimeoutMs;
    limits.bodyTimeoutMs = kConnectionTestTimeoutMs;
    limits.idleTimeoutMs = kConnectionTestTimeoutMs;
    return limits;
}

QByteArray connectionTestRequest(const QByteArray &method, const QByteArray &path, qint64 length = -1)
{
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (length >= 0)
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
    return head + "\r\n";
}

// Sends bytes a few at a time, a few more every interval, until all are out.
class ConnectionTestDrip final {
public:
    ConnectionTestDrip(RawHttpClient &client, QByteArray bytes, qsizetype chunk, int intervalMs)
        : m_bytes(std::move(bytes))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &client, chunk] {
            client.send(m_bytes.mid(m_sent, chunk));
            m_sent = std::min(m_sent + chunk, m_bytes.size());
            if (m_sent == m_bytes.size())
                m_timer.stop();
        });
        m_timer.start(intervalMs);
    }

    [[nodiscard]] bool done() const { return m_sent == m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_sent = 0;
    QTimer m_timer;
};

class ConnectionLimitsTest : public ::testing::Test {
protected:
    void limit(const ConnectionLimits &limits)
    {
        ASSERT_TRUE(harness.restart([&limits](LocalPlatform::Options &options) { options.connections = limits; }));
    }

    PlatformHarness harness;
};

// A client that sends half a head, or a head and half its body, no longer holds its connection for ever; nor
// does one that sends nothing, before its first request or after its last.
TEST_F(ConnectionLimitsTest, AStalledConnectionIsAnsweredWhereItCanBeAndClosed)
{
    limit(shortConnectionTimes());
    struct Case {
        const char *name;
        QByteArray bytes;
        int status;
    };
    const QList<Case> cases{
        {"half a head", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n", 408},
        {"a head and half its body", connectionTestRequest("POST", "/api/v1/auth/sessions", 100) + "{\"login_", 408},
        {"nothing at all", {}, 0},
        {"a request, then nothing", connectionTestRequest("GET", "/health"), 200},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        RawHttpClient client(harness.platform().port());
        if (!item.bytes.isEmpty())
            client.send(item.bytes);
        if (item.status != 0) {
            const QByteArray answer = client.answer();
            EXPECT_EQ(rawStatus(answer), item.status);
            if (item.status == 408) {
                EXPECT_EQ(json::integer(rawEnvelope(answer), "code"), 40800);
            }
        }
        EXPECT_TRUE(client.waitClosed());
        EXPECT_TRUE(client.received().isEmpty());
    }
}

// The head's time runs from its first byte, however slowly the rest comes; a body that keeps coming is read to
// its end, however long it takes in all.
TEST_F(ConnectionLimitsTest, ADrippingHeadTimesOutWhileALiveBodyKeepsGoing)
{
    limit(shortConnectionTimes());
    RawHttpClient slowHead(harness.platform().port());
    ConnectionTestDrip headDrip(slowHead, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(200, 'a'), 1, 50);
    const QByteArray timedOut = slowHead.answer(10000);
    EXPECT_EQ(rawStatus(timedOut), 408);
    EXPECT_FALSE(headDrip.done());

    const QByteArray body = R"({"login_type":"password","phone":"13800000001","password":")" + QByteArray(300, 'x') + "\"}";
    RawHttpClient liveBody(harness.platform().port());
    liveBody.send(connectionTestRequest("POST", "/api/v1/auth/sessions", body.size()));
    ConnectionTestDrip bodyDrip(liveBody, body, 10, 50);
    const QByteArray answered = liveBody.answer(10000);
    EXPECT_TRUE(bodyDrip.done());
    EXPECT_NE(rawStatus(answered), 408);
    EXPECT_EQ(rawStatus(answered) / 100, 4) << answered.constData();
    EXPECT_TRUE(liveBody.isOpen());
}

// Past the cap (chat sockets count) a new connection is answered 503 and closed; once one closes, the next is served.
TEST_F(ConnectionLimitsTest, ConnectionsPastTheCapAreTurnedAwayUntilOneCloses)
{
    ConnectionLimits limits;
    limits.maxConnections = 3;
    limit(limits);
    const quint16 port = harness.platform().port();
    auto first = std::make_unique<RawHttpClient>(port);
    RawHttpClient second(port);
    for (RawHttpClient *client : {first.get(), &second}) {
        client->send(connectionTestRequest("GET", "/health"));
        ASSERT_EQ(rawStatus(client->answer()), 200);
    }
    servertest::ChatTestSocket chat(harness.origin());

    RawHttpClient extra(port);
    extra.send(connectionTestRequest("GET", "/health"));
    const QByteArray turnedAway = extra.answer();
    EXPECT_EQ(rawStatus(turnedAway), 503);
    EXPECT_EQ(json::integer(rawEnvelope(turnedAway), "code"), 50300);
    EXPECT_TRUE(extra.waitClosed());

    first.reset();
    EXPECT_TRUE(waitUntil([port] {
        RawHttpClient next(port);
        next.send(connectionTestRequest("GET", "/health"));
        return rawStatus(next.answer()) == 200;
    }));
    EXPECT_TRUE(chat.isOpen());
}

} // namespace
