/*
 * Checks how NetworkClient runs request policies around a send, and in what order. Recording
 * policies and the fake server write into one shared log, so comparing that log as a whole shows
 * which steps ran, in which order, and where a failure cut the chain. Later tests swap the
 * recording policies for the fixture's guard, statement loader and page cache and read the same
 * log. The last test stands apart and only compares page cache key strings.
 */
#include "network_client_fixture.h"

#include "api/client/page_cache_reader.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Hands the envelope's data back untouched, so a test's result is exactly what the road or the
// cache delivered.
const NetworkClient::Decoder<Json> kPassData = [](const Json &data) { return data; };

// Writes each of its steps into a shared log, on the paths that start with its prefix.
class RecordingPolicy final : public RequestPolicy {
public:
    RecordingPolicy(QString name, QString prefix, std::shared_ptr<QStringList> log)
        : m_name(std::move(name))
        , m_prefix(std::move(prefix))
        , m_log(std::move(log))
    {
    }

    // Runs inside beforeSend after the log entry is written, so a policy that throws here still
    // leaves its "before" line.
    std::function<void()> failBeforeSend;
    // Returned by passesFailuresUnchanged: true lets this policy's own exception reach the caller
    // without being mapped.
    bool gate = false;

    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override
    {
        // The path is the one the caller passed, without the server's "/api/" part: "/a/" matches
        // "/a/x" but not "/b/x", while "/" matches both.
        return exchange.path.startsWith(m_prefix);
    }
    QCoro::Task<void> beforeSend(RequestExchange &exchange) const override
    {
        m_log->append(m_name + QStringLiteral(" before"));
        // A change made to the exchange here must reach the server, which the tests check through
        // the header "X-Step-A".
        exchange.args.options.headers.set(QStringLiteral("X-Step-") + m_name, QStringLiteral("1"));
        if (failBeforeSend)
            failBeforeSend();
        co_return;
    }
    // Called twice for an accepted reply: first while reply.data is still empty, logged as
    // "received", then with the data set, logged as "accepted".
    void afterReceive(RequestExchange &, const ReceivedReply &reply) const override
    {
        m_log->append(m_name + (reply.data ? QStringLiteral(" accepted") : QStringLiteral(" received")));
    }
    // Wraps everything behind this policy: road runs the later policies and the send. If the road
    // throws, the co_await rethrows and "served" is never logged, so a missing "served" marks a
    // failed request.
    QCoro::Task<Json> serve(RequestExchange exchange, RequestRoad road) const override
    {
        m_log->append(m_name + QStringLiteral(" serve"));
        auto rest = road(std::move(exchange));
        Json data = co_await std::move(rest);
        m_log->append(m_name + QStringLiteral(" served"));
        co_return data;
    }
    [[nodiscard]] bool passesFailuresUnchanged() const override { return gate; }

private:
    QString m_name;
    QString m_prefix;
    std::shared_ptr<QStringList> m_log;
};

class RequestPolicyTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();

    void SetUp() override
    {
        f.server.onPrefix(QStringLiteral("*"), QStringLiteral("/api/"), [this](const RecordedRequest &request) {
            log->append(QStringLiteral("send"));
            // HTTP status 200 with a non-zero code: the transport succeeds and only the envelope
            // check fails.
            if (request.path.endsWith(QLatin1String("/refused")))
                return FakeResponse::json(200, Json { { "code", 40001 }, { "message", "不行" } });
            return FakeResponse::envelope(Json::object());
        });
    }
};

// A covers "/a/" and B covers "/", so "/a/x" passes both and "/b/x" only B.
TEST_F(RequestPolicyTest, StepsRunInRegistrationOrderOnMatchingPathsOnly)
{
    auto outer = std::make_shared<RecordingPolicy>(QStringLiteral("A"), QStringLiteral("/a/"), log);
    auto inner = std::make_shared<RecordingPolicy>(QStringLiteral("B"), QStringLiteral("/"), log);
    NetworkClientSettings settings;
    settings.httpClient = f.httpClient();
    settings.policies = { outer, inner };
    const NetworkClient client(settings);

    runTask(client.get<Json>(QStringLiteral("/a/x"), kPassData));
    // Each policy finishes its "before" and enters "serve" before the next one starts, so B sits
    // inside A. Both afterReceive rounds run in registration order, A then B, while the "served"
    // lines unwind from the inside, B then A.
    EXPECT_EQ(*log,
        (QStringList { "A before", "A serve", "B before", "B serve", "send", "A received", "B received", "A accepted",
            "B accepted", "B served", "A served" }));
    EXPECT_EQ(f.server.requests().last().header("X-Step-A"), "1");

    log->clear();
    runTask(client.post<Json>(QStringLiteral("/b/x"), kPassData));
    EXPECT_EQ(*log, (QStringList { "B before", "B serve", "send", "B received", "B accepted", "B served" }));
    EXPECT_FALSE(f.server.requests().last().hasHeader("X-Step-A"));

    // A failed envelope stops the road before the accepted steps.
    log->clear();
    EXPECT_THROW(runTask(client.get<Json>(QStringLiteral("/a/refused"), kPassData)), ApiException);
    // The "served" lines are missing too, because the exception passes through both serve calls.
    EXPECT_EQ(*log, (QStringList { "A before", "A serve", "B before", "B serve", "send", "A received", "B received" }));
}

// The same JsonFormatError is thrown in both rounds. Without the gate the caller gets an
// ApiException of type invalidResponse, with it the JsonFormatError itself.
TEST_F(RequestPolicyTest, RefusalBeforeSendingIsMappedUnlessThePolicyIsAGate)
{
    for (const bool gate : { false, true }) {
        SCOPED_TRACE(gate ? "gate" : "policy");
        // The log and the recorded requests outlive a round, so both are emptied to keep the
        // checks below about this round alone.
        log->clear();
        f.server.clear();
        auto refusing = std::make_shared<RecordingPolicy>(QStringLiteral("A"), QStringLiteral("/"), log);
        refusing->gate = gate;
        refusing->failBeforeSend = [] { throw JsonFormatError("no"); };
        auto later = std::make_shared<RecordingPolicy>(QStringLiteral("B"), QStringLiteral("/"), log);
        NetworkClientSettings settings;
        settings.httpClient = f.httpClient();
        settings.policies = { refusing, later };
        const NetworkClient client(settings);
        try {
            runTask(client.get<Json>(QStringLiteral("/x"), kPassData));
            ADD_FAILURE() << "the refusal was not raised";
        } catch (const ApiException &error) {
            EXPECT_FALSE(gate);
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        } catch (const JsonFormatError &) {
            EXPECT_TRUE(gate);
        }
        // Neither A's own serve nor anything of B runs after the refusal, whichever way the error
        // is reported.
        EXPECT_EQ(*log, QStringList { "A before" });
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
}

// Serves a stored page when it has one, else runs the road.
class StoringPageCache final : public PageCacheReader {
public:
    // Empty until the first load succeeds; from then on it answers each load without calling the
    // loader.
    std::optional<Json> stored;
    // Kept so that a test can run the loader again later, as a refresh would, even after the
    // client is gone.
    std::function<QCoro::Task<Json>()> lastLoader;

    [[nodiscard]] bool isActive() const override { return true; }
    QCoro::Task<void> load(PageCacheLoad load) override
    {
        lastLoader = load.loader;
        auto decode = load.decode;
        if (stored) {
            // load returns no value, so the page reaches the caller only through decode, on this
            // path and on the loading path.
            decode(*stored);
            co_return;
        }
        auto loading = load.loader();
        // If the loader throws, stored stays empty and decode is not called, so the next load
        // tries the loader again.
        stored = co_await std::move(loading);
        decode(*stored);
    }
};

// The application's order: a refusing guard stops the statement and the send; an admitted request takes the
// statement, is sent and reports the display environment only once its envelope was accepted.
TEST_F(RequestPolicyTest, GuardComesBeforeStatementAndSendAndEnvironmentAfterTheEnvelope)
{
    // The guard captures this by reference, so setting it to false later admits requests on the
    // same client.
    bool refuse = true;
    // A coroutine lambda reads its captures through the closure object, so the closure has to
    // outlive the tasks it starts; here the fixture holds it.
    f.companionRequestGuard = [&](const QString &, const QString &) -> QCoro::Task<void> {
        log->append(QStringLiteral("guard"));
        if (refuse)
            throw ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置"));
        co_return;
    };
    f.appTransactionLoader = [&]() -> QCoro::Task<QString> {
        log->append(QStringLiteral("statement"));
        co_return QStringLiteral("e30.e30.sig");
    };
    // An active cache: the guard's own connection failure must not read as a lost write.
    f.pageCache = std::make_shared<StoringPageCache>();
    auto client = f.client();
    NetworkRequestArgs args;
    args.onAppleDisplayEnvironment
        = [&](const std::optional<QString> &) { log->append(QStringLiteral("environment")); };

    try {
        runTask(client->post<Json>(QStringLiteral("/companion/bookings"), kPassData, args));
        ADD_FAILURE() << "the guard let it through";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("网络连接失败，请检查网络设置"));
    }
    EXPECT_EQ(*log, QStringList { "guard" });

    refuse = false;
    log->clear();
    runTask(client->post<Json>(QStringLiteral("/companion/bookings"), kPassData, args));
    // The path decides which steps apply: a "/companion/" post passes the guard and takes no
    // statement, while the "/payments/apple/" post below takes a statement and skips the guard.
    EXPECT_EQ(*log, (QStringList { "guard", "send", "environment" }));
    log->clear();
    runTask(client->post<Json>(QStringLiteral("/payments/apple/v3/me/membership"), kPassData, args));
    EXPECT_EQ(*log, (QStringList { "statement", "send", "environment" }));
    log->clear();
    EXPECT_THROW(
        runTask(client->post<Json>(QStringLiteral("/payments/apple/v3/refused"), kPassData, args)), ApiException);
    EXPECT_EQ(*log, (QStringList { "statement", "send" }));
}

// The cache wraps the guard: a stored page is served without a guard or a send, and a later refresh of it passes
// the guard again.
TEST_F(RequestPolicyTest, CachedPageIsServedBeforeTheGuardRuns)
{
    f.companionRequestGuard = [&](const QString &, const QString &) -> QCoro::Task<void> {
        log->append(QStringLiteral("guard"));
        co_return;
    };
    auto cache = std::make_shared<StoringPageCache>();
    f.pageCache = cache;
    auto client = f.client();
    NetworkRequestArgs args;
    args.offlineSection = QStringLiteral("companion");

    EXPECT_EQ(runTask(client->get<Json>(QStringLiteral("/companion/bookings"), kPassData, args)), Json::object());
    EXPECT_EQ(*log, (QStringList { "guard", "send" }));
    log->clear();
    EXPECT_EQ(runTask(client->get<Json>(QStringLiteral("/companion/bookings"), kPassData, args)), Json::object());
    // An empty log shows that the second read came from the stored page.
    EXPECT_TRUE(log->isEmpty());

    // The loader must work without the client, so it has to keep alive by itself whatever it needs
    // for the guard and the send.
    client.reset();
    EXPECT_EQ(runTask(cache->lastLoader()), Json::object());
    EXPECT_EQ(*log, (QStringList { "guard", "send" }));
}

// Both queries hold the same three entries in a different order and must share one cache entry.
TEST(PageCacheRequestPolicyTest, PageCacheKeyIgnoresQueryOrder)
{
    const QString a = PageCacheRequestPolicy::pageCacheKey(
        QStringLiteral("/home"), Json { { "category", "x" }, { "comment_presentation", "v2" }, { "Z", 1 } });
    const QString b = PageCacheRequestPolicy::pageCacheKey(
        QStringLiteral("/home"), Json { { "comment_presentation", "v2" }, { "Z", 1 }, { "category", "x" } });
    EXPECT_EQ(a, b);
    // The key is a compact JSON array of path and query with sorted names. Upper case sorts before
    // lower case, so "Z" comes first, and the number 1 stays unquoted.
    EXPECT_EQ(a, QStringLiteral(R"(["/home",{"Z":1,"category":"x","comment_presentation":"v2"}])"));
    EXPECT_EQ(
        PageCacheRequestPolicy::pageCacheKey(QStringLiteral("/me"), Json::object()), QStringLiteral(R"(["/me",{}])"));
}

} // namespace
