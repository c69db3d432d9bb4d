/*
 * Checks the receive, connect and send limits of the client against servers that answer late, send
 * in pieces or stop reacting. The fixture builds the client from its options on the first client()
 * call, so each test sets its limits and address before that. The kind of the error then tells
 * which limit ended the request, and the limits not under test are left out or set far longer.
 */
#include "dribbling_server.h"
#include "http_test_support.h"
#include "stalling_server.h"

#include <QElapsedTimer>

using testsupport::FakeResponse;
using testsupport::runTask;
using namespace std::chrono_literals;

namespace {

using HttpTimeoutTest = HttpClientFixture;

TEST_F(HttpTimeoutTest, ReceiveTimeoutWhileWaitingForTheAnswer)
{
    server.on("GET", "/api/v1/hang", FakeResponse::never());
    server.on("GET", "/api/v1/late", FakeResponse::envelope(nullptr).withDelay(60));
    options.receiveTimeout = 150ms;
    options.connectTimeout = 2000ms;

    QElapsedTimer elapsed;
    elapsed.start();
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/hang")));
    EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
    // The lower bound leaves 10 ms for a timer that fires slightly early. The upper one stays
    // below the 2000 ms connect limit, so that limit cannot have ended the wait.
    EXPECT_GE(elapsed.elapsed(), 140);
    EXPECT_LT(elapsed.elapsed(), 1500);

    // Within the limit the answer arrives; a request's own limit overrides the client's.
    EXPECT_EQ(runTask(client().request(QStringLiteral("/late"))).statusCode, 200);
    RequestOverrides tight;
    // The same answer, 60 ms late, fits the client's 150 ms but not these 20 ms.
    tight.receiveTimeout = 20ms;
    const auto overridden
        = failureOf<HttpError>(client().request(QStringLiteral("/late"), QStringLiteral("GET"), {}, {}, tight));
    EXPECT_EQ(overridden.kind(), HttpErrorKind::receiveTimeout);
}

TEST_F(HttpTimeoutTest, ReceiveTimeoutIsIdleTimeAndRestartsOnEachChunk)
{
    options.receiveTimeout = 150ms;
    {
        DribblingServer steady(6, 50); // 300 ms in all, never 150 ms quiet
        options.baseUrl = steady.baseUrl();
        const HttpResponse response = runTask(client().request(QStringLiteral("/stream")));
        // The parsed data is written out again for this check, so the server's body must have
        // exactly the form that dump() gives.
        EXPECT_EQ(QByteArray::fromStdString(response.data.dump()), steady.body());
    }
    // The existing client was built with the address of the steady server. Dropping it makes the
    // next client() call build one from the new baseUrl.
    destroyClient();
    // A pause of 300 ms is twice the limit, so the wait for the next chunk must fail even though
    // data had been arriving.
    DribblingServer stalled(3, 300);
    options.baseUrl = stalled.baseUrl();
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/stream")));
    EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
}

TEST_F(HttpTimeoutTest, ConnectTimeoutWhileTheConnectionHangs)
{
    StallingServer stalled(StallingServer::Mode::hangConnects);
    if (!stalled.isReady())
        GTEST_SKIP() << "could not fill the listen backlog on this system";
    options.baseUrl = stalled.baseUrl();
    options.connectTimeout = 150ms;
    // Longer than the 2000 ms allowed below, so a request that ends in time cannot have been ended
    // by this limit.
    options.receiveTimeout = 5000ms;

    QElapsedTimer elapsed;
    elapsed.start();
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/x")));
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionTimeout);
    EXPECT_LT(elapsed.elapsed(), 2000);
}

TEST_F(HttpTimeoutTest, SendTimeoutWhenTheUploadStopsMoving)
{
    StallingServer stalled(StallingServer::Mode::ignoreRequests);
    ASSERT_TRUE(stalled.isReady());
    options.baseUrl = stalled.baseUrl();
    options.sendTimeout = 200ms;
    // Kept well above the send limit so that the stalled upload, not the missing answer, is what
    // runs out of time.
    options.receiveTimeout = 5000ms;

    // Far more than the socket buffers hold, so the upload stalls.
    const RequestBody body
        = RequestBody::raw(QByteArray(16 * 1024 * 1024, 'x'), QStringLiteral("application/octet-stream"));
    const auto error = failureOf<HttpError>(client().request(QStringLiteral("/upload"), QStringLiteral("POST"), body));
    EXPECT_EQ(error.kind(), HttpErrorKind::sendTimeout);
}

TEST_F(HttpTimeoutTest, NoTimeoutMeansWaiting)
{
    server.on("GET", "/api/v1/late", FakeResponse::envelope(nullptr).withDelay(150));
    // The answer takes 150 ms, three times this limit, so the request can succeed only if the
    // override really lifts it.
    options.receiveTimeout = 50ms;
    RequestOverrides unlimited;
    unlimited.receiveTimeout = 0ms; // zero switches the client's limit off for this request
    EXPECT_EQ(
        runTask(client().request(QStringLiteral("/late"), QStringLiteral("GET"), {}, {}, unlimited)).statusCode, 200);
}

} // namespace
