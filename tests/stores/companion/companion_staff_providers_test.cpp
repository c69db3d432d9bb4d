/*
 * Checks the staff-side companion providers: order pages, the dashboard, a single open request and
 * the monthly calendar. Reads go through a container to a fake server that chooses its reply from
 * the request path and numbers the bookings it returns. The tests compare the recorded path and
 * raw query with literal text, and use the numbered ids to tell a first load from a reload. The
 * month window is also tested directly, without container or server, under several machine time
 * zones.
 */
#include "stores/companion/companion_staff_providers.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/failure_of.h"
#include "support/machine_zone.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class CompanionStaffProvidersTest : public testing::Test {
protected:
    CompanionStaffProvidersTest()
    {
        net.server.onMatch(QStringLiteral("GET"), QRegularExpression(QStringLiteral(".*")),
            [this](const RecordedRequest &request) {
                // Dashboard reads count too, so a booking's number is its place among the GETs
                // received, not among the bookings.
                ++m_reads;
                if (request.path.endsWith(QStringLiteral("/provider/dashboard")))
                    return FakeResponse::envelope(m_dashboard);
                const Json booking { { "id", QStringLiteral("b%1").arg(m_reads).toStdString() }, { "status", "MATCHING" } };
                // The trailing slash separates one request from the list: "/open-requests/r1" gets
                // a bare booking, while "/open-requests" falls through to the page below.
                if (request.path.contains(QStringLiteral("/open-requests/")))
                    return FakeResponse::envelope(booking);
                return FakeResponse::envelope(Json { { "items", Json::array({ booking }) }, { "next_cursor", "n" } });
            });
    }

    [[nodiscard]] const RecordedRequest &last() const { return net.server.requests().last(); }
    // A null date or cursor leaves that field of the key as constructed, which the providers send
    // as no parameter.
    static CompanionProviderOrdersKey ordersKey(const char *scope, const char *date = nullptr, const char *cursor = nullptr)
    {
        CompanionProviderOrdersKey key;
        key.scope = QString::fromLatin1(scope);
        if (date)
            key.date = QString::fromLatin1(date);
        if (cursor)
            key.cursor = QString::fromLatin1(cursor);
        return key;
    }

    int m_reads = 0;
    // The handler reads this at request time, so a test can replace it before reading the
    // dashboard. The "extra" entry is there to show that unknown fields survive.
    Json m_dashboard = Json { { "counts", { { "upcoming", 2 } } }, { "extra", "kept" } };
    // Declared ahead of the container because the container's overrides take the client from it.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

TEST_F(CompanionStaffProvidersTest, OrderPagesSendTheirScopeDateAndCursor)
{
    struct Case {
        CompanionProviderOrdersKey key;
        const char *path;
        const char *query;
    };
    // The "available" scope selects the open-requests path and sends no scope parameter, while
    // "provider" goes to bookings with its scope in the query. Date and cursor follow the limit,
    // in that order.
    for (const Case &item : std::vector<Case> {
             { ordersKey("available"), "/api/v1/companion/open-requests", "limit=20" },
             { ordersKey("available", "2027-03-05", "c 2"), "/api/v1/companion/open-requests",
                 "limit=20&service_date=2027-03-05&cursor=c%202" },
             { ordersKey("provider"), "/api/v1/companion/bookings", "scope=provider&limit=20" },
             { ordersKey("provider", "2027-03-05"), "/api/v1/companion/bookings",
                 "scope=provider&limit=20&service_date=2027-03-05" },
         }) {
        SCOPED_TRACE(item.query);
        // Each case has a different key, so each one causes its own request and last() belongs to
        // the case at hand.
        const CompanionPage<CompanionBooking> page
            = testsupport::runTask(container.future(companionProviderOrdersProvider(item.key)));
        EXPECT_EQ(last().path, QString::fromLatin1(item.path));
        EXPECT_EQ(last().rawQuery, QString::fromLatin1(item.query));
        // Stops the test here if the page is empty or has extra rows; the cursor check below
        // relies on a page that was parsed as expected.
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.nextCursor, QStringLiteral("n"));
    }
}

TEST_F(CompanionStaffProvidersTest, TheDashboardIsTheReplyAndARequestIsReadByItsEncodedId)
{
    // The whole JSON value is compared, so dropping or renaming a field on the way would fail
    // here.
    EXPECT_EQ(testsupport::runTask(container.future(companionProviderDashboardProvider)), m_dashboard);
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/companion/provider/dashboard"));

    const CompanionBooking request = testsupport::runTask(container.future(companionRequestProvider(QStringLiteral("r/1 ?"))));
    // The dashboard was the first GET, which makes this reply number two.
    EXPECT_EQ(request.id, QStringLiteral("b2"));
    // Slash, space and question mark are all encoded; a bare question mark would have cut the id
    // off and begun a query.
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/companion/open-requests/r%2F1%20%3F"));
}

TEST_F(CompanionStaffProvidersTest, ADashboardThatIsNoObjectFailsTheRead)
{
    // Set before the first read, so the provider meets an array where it needs an object. The
    // reply itself arrives normally, and the failure comes from its shape.
    m_dashboard = Json::array({ 1, 2 });
    const ApiException failure = testsupport::failureOf<ApiException>(container.future(companionProviderDashboardProvider));
    EXPECT_EQ(failure.type(), ApiExceptionType::invalidResponse);
}

TEST_F(CompanionStaffProvidersTest, AMonthAsksForItsBeijingWindowInUtc)
{
    struct Case {
        QDate month;
        const char *query;
    };
    // Any day of the month gives the same window. For December 19, 2026 it runs from December 1 to
    // January 1 in Beijing, each eight hours earlier in UTC. The other rows cover the turn of the
    // year from the other side and a leap February, which ends on the 29th.
    for (const Case &item : std::vector<Case> {
             { QDate(2026, 12, 19), "from=2026-11-30T16%3A00%3A00.000Z&to=2026-12-31T16%3A00%3A00.000Z" },
             { QDate(2027, 1, 31), "from=2026-12-31T16%3A00%3A00.000Z&to=2027-01-31T16%3A00%3A00.000Z" },
             { QDate(2028, 2, 1), "from=2028-01-31T16%3A00%3A00.000Z&to=2028-02-29T16%3A00%3A00.000Z" },
         }) {
        SCOPED_TRACE(item.query);
        (void)testsupport::runTask(container.future(companionProviderMonthProvider(item.month)));
        EXPECT_EQ(last().path, QStringLiteral("/api/v2/companion/provider/calendar"));
        EXPECT_EQ(last().rawQuery, QString::fromLatin1(item.query));
    }
}

TEST_F(CompanionStaffProvidersTest, InvalidatingTheOrdersFamilyReloadsEveryWatchedPage)
{
    AsyncValue<CompanionPage<CompanionBooking>> open;
    AsyncValue<CompanionPage<CompanionBooking>> own;
    auto watchOpen = container.listen(companionProviderOrdersProvider(ordersKey("available")),
        [&open](const AsyncValue<CompanionPage<CompanionBooking>> &value) { open = value; });
    auto watchOwn = container.listen(companionProviderOrdersProvider(ordersKey("provider", "2027-03-05")),
        [&own](const AsyncValue<CompanionPage<CompanionBooking>> &value) { own = value; });
    // Both pages must have loaded before the invalidation, otherwise the count of two would not be
    // a settled starting point.
    testsupport::runUntil([&] { return open.hasValue() && own.hasValue(); });
    EXPECT_EQ(m_reads, 2);

    // Passing the family without a key invalidates both watched pages, although their keys differ.
    container.invalidate(companionProviderOrdersProvider);
    // The flags may not show loading yet right after the invalidation, and the fourth request can
    // be counted before its reply is delivered, so the wait needs both conditions.
    testsupport::runUntil([&] { return m_reads == 4 && !open.isLoading() && !own.isLoading(); });
    QStringList ids { open.value().items.first().id, own.value().items.first().id };
    // The two reloads may reach the server in either order, so the ids are sorted before they are
    // compared.
    ids.sort();
    EXPECT_EQ(ids, (QStringList { QStringLiteral("b3"), QStringLiteral("b4") }));
}

// The window is Beijing arithmetic on the month's own fields, whatever the machine's zone.
class CompanionStaffMonthWindowTest : public testsupport::MachineZoneTest {
};

// Runs once per zone named in the instantiation below, with the same expected instants each time.
TEST_P(CompanionStaffMonthWindowTest, TheWindowRunsFromBeijingMidnightToTheNextMonthsOne)
{
    struct Case {
        QDate month;
        const char *from;
        const char *to;
    };
    // March 14, 2027 and November 1, 2026 are the days on which Los Angeles changes its clocks, so
    // a window computed in local time would be likely to slip by an hour there.
    for (const Case &item : std::vector<Case> {
             { QDate(2026, 12, 31), "2026-11-30T16:00:00.000Z", "2026-12-31T16:00:00.000Z" },
             { QDate(2027, 3, 14), "2027-02-28T16:00:00.000Z", "2027-03-31T16:00:00.000Z" },
             { QDate(2026, 11, 1), "2026-10-31T16:00:00.000Z", "2026-11-30T16:00:00.000Z" },
         }) {
        SCOPED_TRACE(item.from);
        const auto [from, to] = companionProviderMonthWindow(item.month);
        EXPECT_EQ(from.toIsoUtc(), QString::fromLatin1(item.from));
        EXPECT_EQ(to.toIsoUtc(), QString::fromLatin1(item.to));
    }
}

// The zones are Beijing's own offset, one far behind UTC and one fourteen hours ahead of it, where
// the local date often differs from Beijing's.
INSTANTIATE_TEST_SUITE_P(MachineZones, CompanionStaffMonthWindowTest,
    testing::Values("Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati"));

} // namespace
