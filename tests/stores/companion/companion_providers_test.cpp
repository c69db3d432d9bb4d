/*
 * Tests the companion read providers against a fake server, by counting the requests that reach
 * it. Listeners on keyed booking pages start the loads; a new session or a stale change on the
 * entity bus then makes pages load again, and the recorded queries show which ones. Because
 * reloads happen in the event loop, the tests wait for a settled value first and drain the
 * remaining events where they must show that no further request follows.
 */
#include "stores/companion/companion_providers.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

using BookingsValue = AsyncValue<CompanionPage<CompanionBooking>>;

// The bookings route answers by count, not by user or query: the first read gets b-of-7 and each
// later one b-of-8. An id thus tells whether a value came from the first answer.
class CompanionProvidersTest : public testing::Test {
protected:
    CompanionProvidersTest()
    {
        net.server.on(
            QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"), [this](const RecordedRequest &) {
                const bool second = ++m_answered > 1;
                return FakeResponse::envelope(Json { { "items",
                    Json::array({ { { "id", second ? "b-of-8" : "b-of-7" }, { "status", "MATCHING" } } }) } });
            });
    }

    // Filters by path only, so the plain and the status-group lists both count, in the order the
    // server recorded them.
    [[nodiscard]] QList<RecordedRequest> bookingReads() const
    {
        QList<RecordedRequest> reads;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == QStringLiteral("/api/v1/companion/bookings"))
                reads << request;
        }
        return reads;
    }

    int m_answered = 0;
    // Must stay declared before the container, whose initialiser calls net.client(); members are
    // destroyed in reverse, so the container also goes first.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// Covers both sides of the page key: equal keys built separately share a request, while a
// different scope and cursor lead to one of their own.
TEST_F(CompanionProvidersTest, EqualKeysShareOneLoadAndANewSessionLoadsAgain)
{
    const auto key = CompanionBookingsKey::buyerFirstPage();
    AsyncValue<CompanionPage<CompanionBooking>> seen;
    auto first
        = container.listen(companionBookingsProvider(key), [&seen](const BookingsValue &value) { seen = value; });
    // Spells out the fields that buyerFirstPage() produces, so sharing has to rest on equal values
    // and not on the same key object.
    auto second
        = container.listen(companionBookingsProvider(CompanionBookingsKey { std::nullopt, QStringLiteral("buyer") }),
            [](const BookingsValue &) {});
    testsupport::runUntil([&seen] { return seen.hasValue(); });
    EXPECT_EQ(seen.value().items.first().id, QStringLiteral("b-of-7"));
    ASSERT_EQ(bookingReads().size(), 1);
    EXPECT_EQ(bookingReads().first().rawQuery, QStringLiteral("scope=buyer&limit=20"));

    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    // The value from user 7 is already present, so waiting for hasValue() alone could end before
    // the reload; the id b-of-8 marks the second answer.
    testsupport::runUntil([&seen] {
        return seen.hasValue() && !seen.isLoading() && seen.value().items.first().id == QStringLiteral("b-of-8");
    });
    // Two listeners and two sessions make two reads, one for each session.
    ASSERT_EQ(bookingReads().size(), 2);

    // Another scope or cursor is a page of its own.
    AsyncValue<CompanionPage<CompanionBooking>> provider;
    auto third = container.listen(
        companionBookingsProvider(CompanionBookingsKey { QStringLiteral("c2"), QStringLiteral("provider") }),
        [&provider](const BookingsValue &value) { provider = value; });
    testsupport::runUntil([&provider] { return provider.hasValue(); });
    // The cursor is added to the query only when the key has one; the first page's query above
    // ends at the limit.
    EXPECT_EQ(bookingReads().last().rawQuery, QStringLiteral("scope=provider&limit=20&cursor=c2"));
}

// Both reads succeed while signed in. After the session is cleared, the account read must fail
// with the cancelled type, and without a request.
TEST_F(CompanionProvidersTest, ProductsAndAccountFailWithTheSessionFailureOnceSignedOut)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/products"),
        FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "p1" } } }) } }));
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"),
        FakeResponse::envelope(Json { { "available_points", 12 } }));
    EXPECT_EQ(testsupport::runTask(container.future(companionProductsProvider)).items.size(), 1);
    EXPECT_EQ(testsupport::runTask(container.future(companionAccountProvider)).availablePoints, 12);

    container.read(sessionStoreProvider.notifier())->clear();
    // Taken after the sign-out, so the comparison at the end covers just the failed read.
    const qsizetype sent = net.server.requests().size();
    try {
        (void)testsupport::runTask(container.future(companionAccountProvider));
        // Reached only when the read did not throw; without it a success would slip past the catch
        // block unnoticed.
        ADD_FAILURE() << "a signed-out account read succeeded";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
    }
    EXPECT_EQ(net.server.requests().size(), sent);
}

} // namespace

// The entry's stale change reads the buyer's first page again; another page keeps what it read.
TEST_F(CompanionProvidersTest, TheEntryChangeReadsTheBuyersFirstPageAgainAndNoOtherPage)
{
    // Both pages belong to the buyer scope and differ in the cursor, so a reload chosen by scope
    // alone would show up as a fourth read.
    BookingsValue first;
    BookingsValue other;
    auto firstWatch = container.listen(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()),
        [&first](const BookingsValue &value) { first = value; });
    auto otherWatch = container.listen(
        companionBookingsProvider(CompanionBookingsKey { QStringLiteral("c2"), QStringLiteral("buyer") }),
        [&other](const BookingsValue &value) { other = value; });
    testsupport::runUntil([&] { return first.hasValue() && other.hasValue(); });
    ASSERT_EQ(bookingReads().size(), 2);

    StaleChange::publish(*container.read(entityChangeBusProvider), kCompanionEntryKind);
    // The old value may still be present during the reload, so the wait also asks for the third
    // request and for loading to be over.
    testsupport::runUntil([&] { return bookingReads().size() == 3 && first.hasValue() && !first.isLoading(); });
    EXPECT_EQ(bookingReads().last().rawQuery, QStringLiteral("scope=buyer&limit=20"));
    // Gives a late reload of the other page the chance to reach the server; without this the count
    // could be checked too early.
    testsupport::drainEvents();
    EXPECT_EQ(bookingReads().size(), 3) << "the page after the first stays as it was";
}

// A booking written anywhere reads every bookings page that is shown again, of the plain and the status-group lists.
TEST_F(CompanionProvidersTest, TheBookingsChangeReadsEveryShownBookingsPageAgain)
{
    // Three pages are shown: the buyer's first, a provider page at cursor c2 and a filtered buyer
    // page. One bookings change must take the count from three reads to six.
    BookingsValue first;
    BookingsValue later;
    BookingsValue group;
    auto firstWatch = container.listen(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()),
        [&first](const BookingsValue &value) { first = value; });
    auto laterWatch = container.listen(
        companionBookingsProvider(CompanionBookingsKey { QStringLiteral("c2"), QStringLiteral("provider") }),
        [&later](const BookingsValue &value) { later = value; });
    auto groupWatch = container.listen(companionFilteredBookingsProvider(CompanionFilteredBookingsKey {
                                           std::nullopt, QStringLiteral("buyer"), QStringLiteral("matching") }),
        [&group](const BookingsValue &value) { group = value; });
    // A page that reloads can still hold its earlier value, so a value alone does not mean that
    // the load is over.
    const auto settled = [](const BookingsValue &value) { return value.hasValue() && !value.isLoading(); };
    testsupport::runUntil([&] { return settled(first) && settled(later) && settled(group); });
    ASSERT_EQ(bookingReads().size(), 3);

    StaleChange::publish(*container.read(entityChangeBusProvider), kCompanionBookingsKind);
    testsupport::runUntil([&] { return bookingReads().size() == 6 && settled(first) && settled(later) && settled(group); });
    // The same three pages, each once.
    const auto queries = [this](qsizetype from) {
        QStringList sent;
        for (const RecordedRequest &read : bookingReads().mid(from, 3))
            sent << read.rawQuery;
        sent.sort();
        return sent;
    };
    EXPECT_EQ(queries(3), queries(0));
    EXPECT_EQ(queries(0).size(), 3);
    // removeDuplicates() returns how many entries it removed, so 0 means three different queries.
    // With the equality above, this rules out one page loading twice while another is left out.
    EXPECT_EQ(queries(0).removeDuplicates(), 0);
    // Just one page got b-of-7 in the first round, so finding b-of-8 in all three shows that this
    // page took its new answer.
    for (const BookingsValue *value : { &first, &later, &group })
        EXPECT_EQ(value->value().items.first().id, QStringLiteral("b-of-8"));
    // Lets any further reload arrive before the final count, so that a page loading twice for one
    // change would be noticed.
    testsupport::drainEvents();
    EXPECT_EQ(bookingReads().size(), 6);
}
