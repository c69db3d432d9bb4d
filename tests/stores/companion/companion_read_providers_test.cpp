/*
 * Drives the companion read providers through a real container and a fake server, and checks the
 * requests they send and when they send them. The fixture answers GETs with one reply shape and
 * numbers the replies, so an id such as "r4" tells which request produced a value. The first test
 * awaits provider futures one after another and inspects the newest recorded request after each.
 * The second keeps listeners open across a session change to show when a load is shared and when
 * it is repeated.
 */
#include "stores/companion/companion_read_providers.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_labels.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_pending_payments.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class CompanionReadProvidersTest : public testing::Test {
protected:
    CompanionReadProvidersTest()
    {
        // One reply serves the different reads because it carries both a top-level id, for a
        // single booking, and an items array, for the paged lists.
        net.server.onMatch(QStringLiteral("GET"), QRegularExpression(QStringLiteral(".*")),
            [this](const RecordedRequest &) {
                // The count rises before the reply is built, so the first reply is "r1".
                ++m_reads;
                return FakeResponse::envelope(Json { { "id", QStringLiteral("r%1").arg(m_reads).toStdString() },
                    { "items", Json::array({ { { "id", "i1" }, { "status", "available" } } }) } });
            });
    }

    // Needs at least one request to have been recorded, so call it after a read has finished.
    [[nodiscard]] const RecordedRequest &last() const { return net.server.requests().last(); }

    int m_reads = 0;
    // Must be declared before the container, whose overrides call net.client() while the members
    // are being initialised.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

TEST_F(CompanionReadProvidersTest, EachReadAsksForItsOwnPathAndQuery)
{
    using testsupport::runTask;
    // Midnight in Beijing on May 1 is 16:00 UTC on April 30, so the expected window starts on the
    // previous UTC day and ends at 16:00 UTC on May 31, which is June 1 in Beijing.
    const Instant mayFirstBeijing = *Instant::parseIso(QStringLiteral("2025-05-01T00:00:00+08:00"));
    (void)runTask(container.future(companionCalendarProvider(CompanionCalendarKey { mayFirstBeijing })));
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/companion/provider/calendar"));
    EXPECT_EQ(last().rawQuery, QStringLiteral("from=2025-04-30T16%3A00%3A00.000Z&to=2025-05-31T16%3A00%3A00.000Z"));

    (void)runTask(container.future(companionFilteredBookingsProvider(
        CompanionFilteredBookingsKey { std::nullopt, QStringLiteral("buyer"), QStringLiteral("all") })));
    // Neither the missing cursor nor the "all" filter puts a parameter in the query.
    EXPECT_EQ(last().rawQuery, QStringLiteral("scope=buyer&limit=20"));
    (void)runTask(container.future(companionFilteredBookingsProvider(
        CompanionFilteredBookingsKey { QStringLiteral("c2"), QStringLiteral("buyer"), QStringLiteral("refund") })));
    // The raw query is compared as text, so the order of the parameters is fixed here too: status
    // group first, then cursor.
    EXPECT_EQ(last().rawQuery, QStringLiteral("scope=buyer&limit=20&status_group=refund&cursor=c2"));

    // Three reads came before this one, the calendar and two booking lists, so the fourth reply
    // supplies the id.
    EXPECT_EQ(runTask(container.future(companionBookingProvider(QStringLiteral("b/1")))).id, QStringLiteral("r4"));
    // The slash inside the id is encoded, which keeps "b/1" a single path segment.
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/companion/bookings/b%2F1"));
    (void)runTask(container.future(
        companionMessagesProvider(CompanionMessagesKey { QStringLiteral("m 1"), QStringLiteral("b1") })));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/companion/bookings/b1/messages"));
    // A space in a cursor travels as %20, not as a plus sign.
    EXPECT_EQ(last().rawQuery, QStringLiteral("cursor=m%201"));
    const auto items = runTask(container.future(companionBenefitItemsProvider(
        CompanionBenefitItemsKey { QStringLiteral("k"), QStringLiteral("/benefits/appeals") })));
    EXPECT_EQ(companionBenefitStatus(items.items.first().status), QStringLiteral("可使用"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/companion/benefits/appeals"));
    EXPECT_EQ(last().rawQuery, QStringLiteral("cursor=k"));
    // A benefit path keeps its own query ahead of the cursor.
    (void)runTask(container.future(companionBenefitItemsProvider(
        CompanionBenefitItemsKey { QStringLiteral("k"), QStringLiteral("/benefits/ledger?asset=points") })));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/companion/benefits/ledger"));
    EXPECT_EQ(last().rawQuery, QStringLiteral("asset=points&cursor=k"));
    (void)runTask(container.future(companionProviderProfileProvider));
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/companion/provider/profile"));
}

TEST_F(CompanionReadProvidersTest, EqualArgumentsShareALoadAndANewUserLoadsAgain)
{
    AsyncValue<CompanionBooking> seen;
    auto first = container.listen(companionBookingProvider(QStringLiteral("b1")),
        [&seen](const AsyncValue<CompanionBooking> &value) { seen = value; });
    auto second = container.listen(
        companionBookingProvider(QStringLiteral("b1")), [](const AsyncValue<CompanionBooking> &) {});
    // Waiting on the first listener is enough to finish the load; the count of one then shows that
    // the second listener started no request of its own.
    testsupport::runUntil([&seen] { return seen.hasValue(); });
    EXPECT_EQ(m_reads, 1);

    container.read(companionPendingPaymentsProvider.notifier())->forget(QStringLiteral("b1"));
    EXPECT_TRUE(container.read(companionPendingPaymentsProvider).isEmpty());
    // Taken before the session changes, for comparison with the notifier that exists afterwards.
    const auto payments = container.read(companionPendingPaymentsProvider.notifier());

    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    // The earlier value is still in seen when the session changes, so having a value proves
    // nothing; the wait also asks for a finished load and the second reply's id.
    testsupport::runUntil([&seen] { return seen.hasValue() && !seen.isLoading() && seen.value().id == "r2"; });
    EXPECT_EQ(m_reads, 2);
    // The pending payments are tied to the session as well: a new user gets a different notifier
    // object.
    EXPECT_NE(container.read(companionPendingPaymentsProvider.notifier()), payments);
}

} // namespace
