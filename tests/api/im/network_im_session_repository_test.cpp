/*
 * Tests how the chat session repository fetches, shares, caches and retries its ticket. Time comes
 * from a fake clock, so expiry and the waits between provisioning replies move only when a test
 * advances it. Calls that must stay open are wrapped in a helper which starts them and later hands
 * out their value or error. Each test queues its replies first, then builds the repository, and
 * counts the requests to tell a cached or shared ticket from a new one.
 */
#include "api/im/network_im_session_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "models/im/im_session.h"
#include "platform/logging/log_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntil;

const QString kImSessionPath = QStringLiteral("/api/v1/im/session");

// FakeClock starts at 2024-01-01T00:00:00Z.
Json imTicketJson(const char *sig, const char *status = "active", const char *expiresAt = "2024-01-01T02:00:00Z")
{
    // The default expiry lies two hours after the clock's start, far enough away for the ticket to
    // be cached.
    return Json { { "sdk_app_id", 1400000001 }, { "im_user_id", "im_u1" }, { "user_sig", sig },
        { "expires_at", expiresAt }, { "environment", "prod" }, { "account_status", status } };
}

Json imProvisioningJson(Json retryAfter)
{
    // An account still being set up has no signature yet, so the ticket fields are there but
    // user_sig is empty.
    Json data = imTicketJson("", "provisioning");
    data["retry_after_seconds"] = std::move(retryAfter);
    return data;
}

// A call left running so the test can move time or dispose while it waits.
struct PendingImTicket {
    // Shared with the driver, which writes the value or the error here when the call ends.
    std::shared_ptr<testsupport::runtask::TaskOutcome<ImSession>> outcome
        = std::make_shared<testsupport::runtask::TaskOutcome<ImSession>>();
    // Filled in the constructor body, once outcome exists, because drive() needs it as the place
    // for the result.
    std::optional<QCoro::Task<void>> driver;

    // Takes over the task. The call is already running when the constructor returns, so a test can
    // wait for its request before asking for the result.
    explicit PendingImTicket(QCoro::Task<ImSession> task)
    {
        driver.emplace(testsupport::runtask::drive<ImSession>(std::move(task), outcome));
    }
    // Runs the event loop until the call ends, then rethrows its error or returns a copy of its
    // value. Because the stored value stays in place, it can be asked for repeatedly.
    ImSession value()
    {
        runUntil([this] { return outcome->done; });
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return *outcome->value;
    }
    // The counterpart of value() for calls that must fail. A success marks the test as failed and
    // yields an error of type unknown, while an exception of another type passes through to the
    // test.
    ApiException error()
    {
        runUntil([this] { return outcome->done; });
        try {
            if (outcome->error)
                std::rethrow_exception(outcome->error);
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "expected an ApiException";
        return ApiException(ApiExceptionType::unknown, QString());
    }
};

class NetworkImSessionRepositoryTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture f;
    std::unique_ptr<NetworkImSessionRepository> repository;

    // Called by each test itself, after any change to the fixture's settings. A further call
    // replaces the repository and with it the cached ticket, which the tests that loop over cases
    // depend on.
    void build() { repository = std::make_unique<NetworkImSessionRepository>(f.client(), f.clock); }

    // Answers the queued data envelopes in order, the last one for every later request.
    void answerInOrder(QList<FakeResponse> responses)
    {
        // Shared so that the handler can keep using the queue after this method returns; it needs
        // at least one reply, because the last one is never removed.
        auto queue = std::make_shared<QList<FakeResponse>>(std::move(responses));
        f.server.on(QStringLiteral("POST"), kImSessionPath, [queue](const RecordedRequest &) {
            return queue->size() > 1 ? queue->takeFirst() : queue->first();
        });
    }
    [[nodiscard]] int requests() const { return f.server.requestCount(QStringLiteral("POST"), kImSessionPath); }
};

TEST_F(NetworkImSessionRepositoryTest, ConcurrentCallsShareOneRequestAndLaterOnesTheCache)
{
    // The delay keeps the first request open while the second call comes in, so there is a request
    // to share.
    answerInOrder({ FakeResponse::envelope(imTicketJson("sig-1")).withDelay(50) });
    build();
    PendingImTicket first(repository->createSession(false));
    PendingImTicket second(repository->createSession(false));
    EXPECT_EQ(first.value().userSig, QStringLiteral("sig-1"));
    EXPECT_EQ(second.value(), first.value());
    // Both earlier calls have ended by now, so this one has no request to join and is answered
    // from the cache.
    EXPECT_EQ(testsupport::runTask(repository->createSession(false)).userSig, QStringLiteral("sig-1"));
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(f.server.requests().first().body.isEmpty());
}

TEST_F(NetworkImSessionRepositoryTest, AForcedRefreshServesOlderCallersAndAloneFillsTheCache)
{
    // The first request gets "old" after a delay and the second gets "new" at once, so the forced
    // refresh overtakes the ordinary fetch.
    answerInOrder({ FakeResponse::envelope(imTicketJson("old")).withDelay(100),
        FakeResponse::envelope(imTicketJson("new")) });
    build();
    PendingImTicket older(repository->createSession(false));
    // The ordinary request must reach the server first, or the forced one could be handed the
    // "old" reply.
    runUntil([this] { return requests() == 1; });
    PendingImTicket forced(repository->createSession(true));
    // A second forced call joins the refresh already running, which is why two requests are
    // counted below and not three.
    PendingImTicket joined(repository->createSession(true));
    // This caller started before the refresh but receives the refreshed ticket and not the one its
    // own request asked for.
    EXPECT_EQ(older.value().userSig, QStringLiteral("new"));
    EXPECT_EQ(forced.value().userSig, QStringLiteral("new"));
    EXPECT_EQ(joined.value().userSig, QStringLiteral("new"));
    EXPECT_EQ(requests(), 2);
    // The refresh filled the cache with its ticket, so an ordinary call gets "new" without a third
    // request.
    EXPECT_EQ(testsupport::runTask(repository->createSession(false)).userSig, QStringLiteral("new"));
    EXPECT_EQ(requests(), 2);
}

TEST_F(NetworkImSessionRepositoryTest, AForcedRefreshNeverServesTheCachedTicket)
{
    answerInOrder({ FakeResponse::envelope(imTicketJson("first")), FakeResponse::envelope(imTicketJson("second")) });
    build();
    EXPECT_EQ(testsupport::runTask(repository->createSession(false)).userSig, QStringLiteral("first"));
    // The cached "first" is still valid for two hours, so the second request is due to the forced
    // flag alone.
    EXPECT_EQ(testsupport::runTask(repository->createSession(true)).userSig, QStringLiteral("second"));
    EXPECT_EQ(requests(), 2);
}

TEST_F(NetworkImSessionRepositoryTest, ATicketCloseToItsExpiryIsFetchedAgain)
{
    struct Case {
        const char *expiresAt;
        int requestsForTwoCalls;
    };
    // A ticket is reused only with more than 300 s left, so at exactly 300 s the second call asks
    // again. The last case, 08:05:01 at +08:00, is 00:05:01Z and must be compared as an instant,
    // not by its clock digits.
    const Case cases[] = {
        { "2024-01-01T00:04:59Z", 2 }, // 299 s left
        { "2024-01-01T00:05:00Z", 2 }, // exactly the margin
        { "2024-01-01T08:05:01+08:00", 1 }, // 301 s left, written in another zone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expiresAt);
        f.server.clear();
        answerInOrder({ FakeResponse::envelope(imTicketJson("sig", "active", c.expiresAt)) });
        // A new repository starts with an empty cache; otherwise the ticket of the previous case
        // could answer here and spoil the count.
        build();
        (void)testsupport::runTask(repository->createSession(false));
        (void)testsupport::runTask(repository->createSession(false));
        EXPECT_EQ(requests(), c.requestsForTwoCalls);
    }
}

TEST_F(NetworkImSessionRepositoryTest, ProvisioningWaitsTheSuggestedSecondsClampedToOneToFive)
{
    struct Case {
        Json retryAfter;
        std::chrono::seconds wait;
    };
    // 0 and -4 are raised to 1 s and 30 is cut to 5 s. A null counts as 1 s, and the string "3" is
    // read as a number.
    const std::vector<Case> cases = { { 0, 1s }, { Json(), 1s }, { "3", 3s }, { 30, 5s }, { -4, 1s } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retryAfter.dump());
        f.server.clear();
        answerInOrder({ FakeResponse::envelope(imProvisioningJson(c.retryAfter)),
            FakeResponse::envelope(imTicketJson("ready")) });
        build();
        PendingImTicket pending(repository->createSession(false));
        runUntil([this] { return requests() == 1; });
        // The timer exists only once the reply has been handled. Moving the clock earlier would
        // start the wait from a later time, and the steps below would no longer hit its end.
        runUntil([this] { return f.clock.pendingTimerCount() == 1; });
        // Stops 1 ms short of the end. For the 3 s case 2999 ms pass without a new request, and
        // the last millisecond below sets off the second one.
        f.clock.advance(c.wait - 1ms);
        testsupport::runUntilSettled();
        EXPECT_EQ(requests(), 1);
        EXPECT_EQ(f.clock.pendingTimerCount(), 1) << "the retry still waits";
        f.clock.advance(1ms);
        EXPECT_EQ(pending.value().userSig, QStringLiteral("ready"));
        EXPECT_EQ(requests(), 2);
    }
}

TEST_F(NetworkImSessionRepositoryTest, StillProvisioningAfterFiveRequestsFailsWithoutASixth)
{
    answerInOrder({ FakeResponse::envelope(imProvisioningJson(5)) });
    build();
    PendingImTicket pending(repository->createSession(false));
    // With a maximum of five attempts the loop runs for sent = 1 to 4 and releases four waits. The
    // fifth provisioning reply then ends the fetch with an error instead of a new wait.
    for (int sent = 1; sent < NetworkImSessionRepository::kMaxAttempts; ++sent) {
        runUntil([this, sent] { return requests() == sent; });
        // The answer reaches the repository some time after the server saw the request.
        runUntil([this] { return f.clock.pendingTimerCount() == 1; });
        f.clock.advance(5s);
    }
    const ApiException error = pending.error();
    EXPECT_EQ(error.type(), ApiExceptionType::server);
    EXPECT_EQ(error.statusCode(), 503);
    EXPECT_EQ(error.message(), QStringLiteral("聊天账号仍在初始化，请稍后重试"));
    // Longer than the longest wait of 5 s, so a retry still pending would be sent now and raise
    // the count to six.
    f.clock.advance(10s);
    testsupport::runUntilSettled();
    EXPECT_EQ(requests(), 5);
}

TEST_F(NetworkImSessionRepositoryTest, RepliesAndFailuresMapToTheirErrors)
{
    struct Case {
        const char *name;
        FakeResponse response;
        ApiExceptionType type;
        std::optional<int> statusCode;
        QString message;
    };
    // Tickets that are incomplete, failed or of unknown status are reported as 503, while the
    // business failure keeps the 200 it came with. "Active" with a capital letter counts as
    // unknown, so the status is compared by exact case.
    const std::vector<Case> cases = {
        { "active without a signature", FakeResponse::envelope(imTicketJson("")), ApiExceptionType::server, 503,
            QStringLiteral("聊天会话凭据不完整，请稍后重试") },
        { "active without an app id",
            FakeResponse::envelope([] {
                // Starts from a complete ticket and spoils only the app id, which is now text that
                // cannot be read as a number.
                Json data = imTicketJson("sig");
                data["sdk_app_id"] = "app";
                return data;
            }()),
            ApiExceptionType::server, 503, QStringLiteral("聊天会话凭据不完整，请稍后重试") },
        { "failed", FakeResponse::envelope(imTicketJson("sig", "failed")), ApiExceptionType::server, 503,
            QStringLiteral("聊天账号初始化失败，请稍后重试") },
        { "unknown status", FakeResponse::envelope(imTicketJson("sig", "Active")), ApiExceptionType::server, 503,
            QStringLiteral("聊天账号仍在初始化，请稍后重试") },
        { "data not an object", FakeResponse::envelope(Json::array({ 1 })), ApiExceptionType::invalidResponse,
            std::nullopt, QStringLiteral("服务器返回数据格式异常") },
        { "business failure",
            FakeResponse::json(200, Json { { "code", 50301 }, { "message", "聊天服务维护中" }, { "data", nullptr } }),
            ApiExceptionType::business, 200, QStringLiteral("聊天服务维护中") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.server.clear();
        // The second reply is for the call made after the failure; an automatic retry would use it
        // up and turn the expected error into a ticket.
        answerInOrder({ c.response, FakeResponse::envelope(imTicketJson("after")) });
        build();
        PendingImTicket pending(repository->createSession(false));
        const ApiException error = pending.error();
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.statusCode(), c.statusCode);
        EXPECT_EQ(error.message(), c.message);
        // Nothing is retried inside the failed fetch, and the next call starts afresh.
        EXPECT_EQ(requests(), 1);
        EXPECT_EQ(testsupport::runTask(repository->createSession(false)).userSig, QStringLiteral("after"));
        EXPECT_EQ(requests(), 2);
    }
}

TEST_F(NetworkImSessionRepositoryTest, DisposingEndsAWaitingFetchAndRefusesLaterCalls)
{
    answerInOrder({ FakeResponse::envelope(imProvisioningJson(5)) });
    build();
    PendingImTicket pending(repository->createSession(false));
    runUntil([this] { return requests() == 1; });
    // The server has seen the request, but its reply may not have been handled yet. The fetch may
    // thus be waiting for the reply or for the retry timer, and disposing must end it in both
    // cases.
    repository->dispose();
    const ApiException waiting = pending.error();
    EXPECT_EQ(waiting.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(waiting.message(), QStringLiteral("聊天登录会话已变更"));

    // Even a forced call is refused once the repository is disposed.
    PendingImTicket later(repository->createSession(true));
    EXPECT_EQ(later.error().message(), QStringLiteral("聊天登录会话已变更"));
    // Goes past the 5 s the server suggested, so a retry that survived the disposal would show up
    // in the count.
    f.clock.advance(10s);
    testsupport::runUntilSettled();
    EXPECT_EQ(requests(), 1);
}

TEST_F(NetworkImSessionRepositoryTest, DisposingDuringTheRequestDropsItsTicket)
{
    // The delay makes sure the ticket has not arrived when the repository goes away.
    answerInOrder({ FakeResponse::envelope(imTicketJson("sig")).withDelay(100) });
    build();
    PendingImTicket pending(repository->createSession(false));
    runUntil([this] { return requests() == 1; });
    // Destroys the repository instead of calling dispose(). The open call must still end, with a
    // cancelled error, and must not hang or deliver the ticket.
    repository.reset();
    EXPECT_EQ(pending.error().type(), ApiExceptionType::cancelled);
}

TEST_F(NetworkImSessionRepositoryTest, TheNetworkLogNeverShowsTheSignature)
{
    // The log is searched for the tail of this value only, so a signature logged without its
    // beginning would be found as well.
    const QString secret = QStringLiteral("eJw1jdEKgjAYhV-secret-signature");
    answerInOrder({ FakeResponse::envelope(imTicketJson(secret.toUtf8().constData())) });
    // Has to be set before build(), which takes its client from the fixture.
    f.settings.httpClient = buildAppHttpClient(f.deviceId, {}, true, {}, testsupport::loopbackConfig(f.server), f.clock);
    build();
    // Created before the call so that the lines written for the request are recorded.
    LogRecorder recorder;
    EXPECT_EQ(testsupport::runTask(repository->createSession(false)).userSig, secret);
    const QList<LogRecorder::Entry> entries = recorder.entries();
    ASSERT_FALSE(entries.isEmpty());
    // An absent signature proves something only if the request was logged at all, so the response
    // line must be among the entries.
    bool loggedTheRequest = false;
    for (const LogRecorder::Entry &entry : entries) {
        EXPECT_FALSE(entry.line.contains(QStringLiteral("secret-signature"))) << entry.line.toStdString();
        loggedTheRequest = loggedTheRequest || entry.line.startsWith(QStringLiteral("<-- 200 POST /api/v1/im/session"));
    }
    EXPECT_TRUE(loggedTheRequest);
}

} // namespace
