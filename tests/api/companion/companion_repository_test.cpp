/*
 * Drives a CompanionRepository against a fake HTTP server and checks both directions: the method,
 * path, query, body and key it sends, and how it turns replies into records or an ApiException. A
 * test registers canned answers on the fixture's server, reads the repository from a provider
 * container, runs the returned task to its end and compares the recorded requests in sending
 * order. An answer has to be registered before the call that needs it. The container starts with a
 * signed-in session, and clearing that session makes a repository obtained earlier fail its reads.
 * The builder for version 2 URLs is tested on its own, without a server.
 */
#include "api/companion/companion_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_staff.h"
#include "api/companion/companion_product.h"
#include "api/companion/companion_repository_providers.h"
#include "api/companion/companion_status.h"
#include "platform/http/http_client.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// Holds one booking and an explicit null cursor. The sign-out test wraps the same data in an
// envelope of its own, so a change here reaches both tests.
Json bookingsPage()
{
    return Json { { "items", Json::array({ { { "id", "b1" }, { "status", "BOOKED" } } }) },
        { "next_cursor", nullptr } };
}

// gtest builds a new fixture for each test, so recorded requests and session changes do not carry
// over from one test to the next.
class CompanionRepositoryTest : public testing::Test {
protected:
    // The provider is read anew on each call. A test that needs one particular instance across a
    // sign-out has to keep the pointer itself.
    std::shared_ptr<CompanionRepository> repository() { return container.read(companionRepositoryProvider); }

    // Passes when run throws an ApiException of the given type. An empty message means the text is
    // not compared. An exception of another class is not caught here and fails the test through
    // gtest.
    void expectFailure(const std::function<void()> &run, ApiExceptionType type, const QString &message = {})
    {
        try {
            run();
            ADD_FAILURE() << "the call succeeded";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), type);
            if (!message.isEmpty())
                EXPECT_EQ(error.message(), message);
        }
    }

    // Must stay above the container: members are built in declaration order, and the container's
    // initialiser calls net.client(). Destruction runs in reverse, so the container goes before
    // the server it talks to.
    testsupport::NetworkClientFixture net;
    // Seeds the session with tokens for user 7, so the repository is signed in from the first
    // read, and replaces the network client with the one bound to the fake server.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The raw query is compared as text, so the order of the parameters is part of what is pinned, not
// just their values.
TEST_F(CompanionRepositoryTest, BookingsSendScopeLimitStatusGroupAndCursorInOrder)
{
    // One registration answers both calls below, because the route is matched on method and path
    // while the two calls differ in their query.
    net.server.on(
        QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"), FakeResponse::envelope(bookingsPage()));
    const auto first
        = testsupport::runTask(repository()->bookings(QStringLiteral("buyer"), std::nullopt, QStringLiteral("all")));
    ASSERT_EQ(first.items.size(), 1);
    // The label is derived from the status BOOKED; the page itself carries no label text.
    EXPECT_EQ(first.items.first().statusLabel(), QStringLiteral("待出行"));
    // A null next_cursor in the answer reads as no cursor, which tells the caller that there is no
    // further page.
    EXPECT_FALSE(first.nextCursor);
    (void)testsupport::runTask(
        repository()->bookings(QStringLiteral("provider"), QStringLiteral("c 2"), QStringLiteral("payment")));
    const QList<RecordedRequest> &sent = net.server.requests();
    ASSERT_EQ(sent.size(), 2);
    // The group "all" is not sent at all, and neither is an absent cursor, so the first query ends
    // after the limit of 20.
    EXPECT_EQ(sent[0].rawQuery, QStringLiteral("scope=buyer&limit=20"));
    // A real group goes between limit and cursor. The space in "c 2" is encoded as %20, not as a
    // plus sign.
    EXPECT_EQ(sent[1].rawQuery, QStringLiteral("scope=provider&limit=20&status_group=payment&cursor=c%202"));
}

TEST_F(CompanionRepositoryTest, NamedReadsUseTheirPathsAndVersions)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
        FakeResponse::envelope(Json { { "enabled", true }, { "sales_enabled", true } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/products"),
        FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "p1" }, { "title", "城市漫步" } } }) } }));
    // The route is registered in its encoded form: the slash of "a/b" becomes %2F, so the id stays
    // one path segment. This read goes to v2 while the two above go to v1.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/a%2Fb"),
        FakeResponse::envelope(Json { { "id", "a/b" }, { "status", "MATCHING" } }));
    EXPECT_TRUE(testsupport::runTask(repository()->status()).salesEnabled);
    EXPECT_EQ(testsupport::runTask(repository()->products()).items.first().title, QStringLiteral("城市漫步"));
    EXPECT_EQ(testsupport::runTask(repository()->booking(QStringLiteral("a/b"))).id, QStringLiteral("a/b"));
    ASSERT_EQ(net.server.requests().size(), 3);
    // Checks the recorded path as well as the answer, so a decoded slash in the request would show
    // up here.
    EXPECT_EQ(net.server.requests()[2].path, QStringLiteral("/api/v2/companion/bookings/a%2Fb"));
}

// Needs neither server nor session, since companionSecondVersionUrl builds its result from the two
// strings alone.
TEST(CompanionSecondVersionUrlTest, SurvivesTrailingSlashesOnTheBase)
{
    // The three bases differ only in their trailing slashes and must give one result. For
    // "/api/v1//" both slashes and the v1 go, and "/api/v2/companion" plus the given path follows.
    for (const char *base :
        { "http://127.0.0.1:9/api/v1", "http://127.0.0.1:9/api/v1/", "http://127.0.0.1:9/api/v1//" }) {
        SCOPED_TRACE(base);
        EXPECT_EQ(companionSecondVersionUrl(QString::fromLatin1(base), QStringLiteral("/bookings/1")),
            QStringLiteral("http://127.0.0.1:9/api/v2/companion/bookings/1"));
    }
    // The path arrives already encoded and must pass through untouched; encoding it again would
    // turn %2F into %252F.
    EXPECT_EQ(companionSecondVersionUrl(QStringLiteral("https://x.test/api/v1"), QStringLiteral("/bookings/a%2Fb")),
        QStringLiteral("https://x.test/api/v2/companion/bookings/a%2Fb"));
}

// A command such as cancel succeeds or fails by the envelope alone, while write hands the data to
// the decoder it was given.
TEST_F(CompanionRepositoryTest, WritesCarryTheKeyAndCommandsIgnoreTheirData)
{
    // The data has no field of a booking, so the call below can succeed only if the command does
    // not try to decode it.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/bookings/b%2F1/cancel"),
        FakeResponse::envelope(Json { { "whatever", 1 } }));
    // The HTTP status is 200, so the refusal is visible only in the non-zero code of the envelope.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/bookings/b2/cancel"),
        FakeResponse::json(200, Json { { "code", 40901 }, { "message", "订单状态已变化" }, { "data", nullptr } }));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/companion/direct-demand-quotes"),
        FakeResponse::envelope(Json { { "id", "q1" }, { "total_minor", 100 } }));

    // Fields are added in the order in which the sent bytes are compared further down; swapping
    // them would change the expected body.
    Json body = Json::object();
    body["expected_version"] = 3;
    body["reason"] = "行程有变";
    testsupport::runTask(
        repository()->bookingAction(QStringLiteral("b/1"), QStringLiteral("cancel"), body, QStringLiteral("key-1")));
    // No message is passed, so only the type of the failure is checked here.
    expectFailure(
        [&] {
            testsupport::runTask(repository()->bookingAction(
                QStringLiteral("b2"), QStringLiteral("cancel"), body, QStringLiteral("key-2")));
        },
        ApiExceptionType::business);
    // The decoder returns the data unchanged, which makes the raw answer visible to the test. The
    // final true selects the v2 path; without it the request would miss the route registered
    // above.
    const Json quote = testsupport::runTask(repository()->write<Json>(
        QStringLiteral("/direct-demand-quotes"), Json { { "adults", 2 } }, QStringLiteral("key-3"),
        [](const Json &data) { return data; }, true));
    EXPECT_EQ(quote["id"], "q1");

    const QList<RecordedRequest> &sent = net.server.requests();
    // The refused cancel counts too, since it reached the server before its envelope was read.
    // That gives three requests, each with the key of its own call.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), QByteArrayLiteral("key-1"));
    EXPECT_EQ(sent[0].body, QByteArrayLiteral(R"({"expected_version":3,"reason":"行程有变"})"));
    EXPECT_EQ(sent[1].header("Idempotency-Key"), QByteArrayLiteral("key-2"));
    EXPECT_EQ(sent[2].header("Idempotency-Key"), QByteArrayLiteral("key-3"));
}

// Runs the named calls in one fixed order and then compares what was sent with a table row by row.
// Results are mostly discarded, because the requests are what matters here.
TEST_F(CompanionRepositoryTest, NamedCallsPutEachIdIntoOneSegment)
{
    // Accepts any path, so a wrong path does not fail the call itself but shows up in the
    // comparison at the end. The answer mixes id, items and code so that the different decoders
    // each find what they need.
    net.server.onMatch(QStringLiteral("GET"), QRegularExpression(QStringLiteral(".*")), [](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "id", "x" }, { "items", Json::array() }, { "code", "1234" } });
    });
    net.server.onMatch(QStringLiteral("POST"), QRegularExpression(QStringLiteral(".*")),
        [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "id", "x" }, { "code", "1234" } }); });
    // The answer to a removal carries data that the call has to ignore.
    net.server.onMatch(QStringLiteral("DELETE"), QRegularExpression(QStringLiteral(".*")),
        [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "ignored", true } }); });

    // Both special characters would break a path if left raw: the slash would split the segment
    // and the question mark would start the query. Encoded, the id reads a%2Fb%3Fc.
    const QString id = QStringLiteral("a/b?c");
    const QString key = QStringLiteral("k-1");
    const Json body = Json { { "reason", "行程有变" } };
    using testsupport::runTask;
    // One instance serves the whole sequence. The two calendar bounds below are midnight in UTC+8
    // written in UTC: 16:00Z on 30 April is the start of 1 May there.
    const auto repo = repository();
    (void)runTask(repo->messages(id, QStringLiteral("c 1")));
    (void)runTask(repo->changes(id));
    (void)runTask(repo->payment(id));
    (void)runTask(repo->cancellationRequests(id));
    (void)runTask(repo->product(id));
    (void)runTask(repo->provider());
    (void)runTask(repo->calendar(*Instant::parseIso(QStringLiteral("2025-04-30T16:00:00Z")),
        *Instant::parseIso(QStringLiteral("2025-05-31T16:00:00Z"))));
    EXPECT_EQ(runTask(repo->code(id, 4, QStringLiteral("start"), key)).code, QStringLiteral("1234"));
    (void)runTask(repo->requestCancellation(id, body, key));
    (void)runTask(repo->decideCancellation(id, body, key));
    (void)runTask(repo->quote(body, key));
    (void)runTask(repo->demandQuote(body, key));
    (void)runTask(repo->directDemandQuote(body, key));
    (void)runTask(repo->directDemandQuoteV2(body, key));
    (void)runTask(repo->createBooking(body, key));
    runTask(repo->sendMessage(id, QStringLiteral("到了"), key));
    runTask(repo->addAvailableDateRange(QStringLiteral("2025-05-01"), QStringLiteral("2025-05-03"), key));
    runTask(repo->removeCalendar(id, 6, key));

    // Plain C strings keep the table short. The body holds UTF-8 bytes and is compared as bytes,
    // while the other columns are ASCII and can go through fromLatin1.
    struct Sent {
        const char *method;
        const char *path;
        const char *query;
        const char *body;
    };
    // Rows follow the order of the calls above, so a new call needs its row at the same position.
    // The bodies also pin the field order: expected_version comes before action, which is not
    // alphabetical.
    const std::vector<Sent> expected = {
        { "GET", "/api/v1/companion/bookings/a%2Fb%3Fc/messages", "cursor=c%201", "" },
        { "GET", "/api/v1/companion/bookings/a%2Fb%3Fc/changes", "", "" },
        { "GET", "/api/v1/companion/payment-attempts/a%2Fb%3Fc", "", "" },
        { "GET", "/api/v1/companion/bookings/a%2Fb%3Fc/cancellation-requests", "", "" },
        { "GET", "/api/v1/companion/products/a%2Fb%3Fc", "", "" },
        { "GET", "/api/v2/companion/provider/profile", "", "" },
        { "GET", "/api/v2/companion/provider/calendar",
            "from=2025-04-30T16%3A00%3A00.000Z&to=2025-05-31T16%3A00%3A00.000Z", "" },
        { "POST", "/api/v1/companion/bookings/a%2Fb%3Fc/confirmation-code", "",
            R"({"expected_version":4,"action":"start"})" },
        { "POST", "/api/v1/companion/bookings/a%2Fb%3Fc/cancellation-requests", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/cancellation-requests/a%2Fb%3Fc/decisions", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/quotes", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/demand-quotes", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/direct-demand-quotes", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v2/companion/direct-demand-quotes", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/bookings", "", R"({"reason":"行程有变"})" },
        { "POST", "/api/v1/companion/bookings/a%2Fb%3Fc/messages", "", R"({"text":"到了"})" },
        { "POST", "/api/v1/companion/provider/calendar/date-ranges", "",
            R"({"start_date":"2025-05-01","end_date":"2025-05-03"})" },
        { "DELETE", "/api/v1/companion/provider/calendar/a%2Fb%3Fc", "", R"({"expected_version":6})" },
    };
    const QList<RecordedRequest> &sent = net.server.requests();
    // Has to stop the test on a mismatch, because the loop uses the index of a sent request to
    // read the expected table.
    ASSERT_EQ(sent.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(sent[i].method, QString::fromLatin1(expected[i].method));
        EXPECT_EQ(sent[i].path, QString::fromLatin1(expected[i].path));
        EXPECT_EQ(sent[i].rawQuery, QString::fromLatin1(expected[i].query));
        EXPECT_EQ(sent[i].body, QByteArray(expected[i].body));
        // Reads carry no key, and the missing header compares as an empty byte array. POST and
        // DELETE both carry the caller's key unchanged.
        EXPECT_EQ(sent[i].header("Idempotency-Key"), sent[i].method == QStringLiteral("GET") ? QByteArray() : key.toUtf8());
    }
}

// Ignoring the data of a removal must not mean ignoring the envelope: code 40904 under HTTP 200
// still fails, with the server's own message.
TEST_F(CompanionRepositoryTest, ACalendarRemovalStillFailsOnARefusal)
{
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/companion/provider/calendar/e1"),
        FakeResponse::json(200, Json { { "code", 40904 }, { "message", "日程已变化" }, { "data", nullptr } }));
    expectFailure(
        [&] { testsupport::runTask(repository()->removeCalendar(QStringLiteral("e1"), 2, QStringLiteral("k"))); },
        ApiExceptionType::business, QStringLiteral("日程已变化"));
}

TEST_F(CompanionRepositoryTest, BadPagesAreInvalidResponses)
{
    // Here items is an object where a list is expected, so the page as a whole cannot be read.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/products"),
        FakeResponse::envelope(Json { { "items", Json::object() } }));
    // Here the list is fine, but the disputes of its one booking are text, so the failure comes
    // from inside an item.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
        FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "b1" }, { "disputes", "x" } } }) } }));
    // The two kinds of damage share a type and differ in their message: this one speaks of the
    // format, the next of the data type.
    expectFailure([&] { (void)testsupport::runTask(repository()->products()); }, ApiExceptionType::invalidResponse,
        QStringLiteral("服务器返回数据格式异常"));
    expectFailure([&] { (void)testsupport::runTask(repository()->bookings(QStringLiteral("buyer"), std::nullopt)); },
        ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据类型异常"));
}

// The session ends between sending the request and reading the answer, so even a good answer must
// not reach the caller.
TEST_F(CompanionRepositoryTest, AReadAnsweredAfterSignOutFailsAsSessionEnded)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
        FakeResponse {
            200, Json { { "code", 0 }, { "message", "ok" }, { "data", bookingsPage() } }.dump().c_str(), {}, 300 });
    // Keeps the instance from before the sign-out, which is used again after it.
    const std::shared_ptr<CompanionRepository> held = repository();
    // Shared by the driver and this test: the driver fills it in when the task ends, and the test
    // polls its done flag.
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<CompanionPage<CompanionBooking>>>();
    // Starts the read without waiting for it, unlike runTask, so that the session can be cleared
    // while the read is still open.
    auto driver = testsupport::runtask::drive<CompanionPage<CompanionBooking>>(
        held->bookings(QStringLiteral("buyer"), std::nullopt), outcome);
    // Clearing the session earlier could stop the read before it was sent, which is a different
    // case from the one tested here.
    testsupport::runUntil([this] { return net.server.requests().size() == 1; });
    container.read(sessionStoreProvider.notifier())->clear();
    testsupport::runUntil([&outcome] { return outcome->done; });
    // The stored error is thrown again so that expectFailure can check it like that of a direct
    // call.
    expectFailure([&] { std::rethrow_exception(outcome->error); }, ApiExceptionType::cancelled);
    // The retired instance refuses new reads without sending.
    expectFailure([&] { (void)testsupport::runTask(held->products()); }, ApiExceptionType::cancelled,
        QStringLiteral("登录会话已结束"));
    // Still the one request of the first read, so the refused call never reached the server.
    EXPECT_EQ(net.server.requests().size(), 1);
    // Lets queued events run while the fixture and its server still exist.
    testsupport::drainEvents();
}

} // namespace
