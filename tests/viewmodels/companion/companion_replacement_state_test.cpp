/*
 * Exercises the list of replacement offers and the page of a single offer against a fake server.
 * The detail tests follow one path: load the offer, send a command built from the copy that was
 * shown, then check the written path and body, what the state now says and, for decisions and a
 * refused code, which reads were repeated. The ids hold a slash on purpose, so a path that isn't
 * encoded would be split into more segments and fail. Notices run on the fixture's clock, which
 * the tests move by hand.
 */
#include "viewmodels/companion/companion_replacement_detail_state.h"
#include "viewmodels/companion/companion_replacement_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/companion/companion_replacement_providers.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// Covers the v1 paths only. The booking itself is read under v2, so the test that needs it
// registers and counts that path separately.
const QString kReplacementBase = QStringLiteral("/api/v1/companion");

// The offer's version, 3, and its booking's version, 8, differ so that a written body shows which
// of the two was sent.
Json replacementOffer(const char *id, const char *status = "pending")
{
    return Json { { "id", id }, { "booking_id", "b/1" }, { "status", status }, { "version", 3 }, { "booking_version", 8 },
        { "product_title", "外滩漫步" }, { "allowed_actions", Json::array({ "accept", "reject" }) } };
}

// The answers are members read at request time, so a test swaps one before the call that should
// get it. The network fixture comes before the container, which is built from its client.
class CompanionReplacementStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kReplacementBase + QStringLiteral("/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.onPrefix(QStringLiteral("GET"), kReplacementBase + QStringLiteral("/"), [this](const RecordedRequest &request) {
            // The trailing slash separates the two: "/replacement-offers/r%2F1" is one offer,
            // while "/provider/replacement-offers" and a booking's own path end in the word and
            // get the list.
            if (request.path.startsWith(kReplacementBase + QStringLiteral("/replacement-offers/")))
                return detail;
            return list;
        });
        net.server.onPrefix(QStringLiteral("POST"), kReplacementBase + QStringLiteral("/"), [this](const RecordedRequest &request) {
            // Logged before answering, so failed commands are in the list too and an attempt that
            // never left the client shows as a missing entry.
            writes.append(request);
            return write;
        });
    }
    // Done here and not left to the destructors, as the members that the handlers use still exist
    // at this point.
    void TearDown() override { net.endRequests(); }

    // Takes the path after the base, in its encoded form, for example "/replacement-offers/r%2F1".
    [[nodiscard]] int reads(const QString &path) const
    {
        return net.server.requestCount(QStringLiteral("GET"), kReplacementBase + path);
    }
    // Returns a copy, so the offer that a test passes to a command remains the one first shown,
    // even after the state has read a newer one.
    CompanionReplacement loaded(CompanionReplacementDetailState &state)
    {
        testsupport::runUntil([&] { return state.state().detail.hasValue() && !state.state().detail.isLoading(); });
        return state.state().detail.value();
    }

    // The cursor claims that there is a second page, which gives the list something to ignore when
    // it is asked for more.
    FakeResponse list = FakeResponse::envelope({ { "items", Json::array({ replacementOffer("r1"), replacementOffer("r2") }) },
        { "next_cursor", "more" } });
    FakeResponse detail = FakeResponse::envelope(replacementOffer("r/1"));
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The staff member's offers or one booking's, whose id stays one segment; one page, never a second, and a record
// without an id fails the whole list.
TEST_F(CompanionReplacementStateTest, TheListReadsOnePageOfTheRightOffers)
{
    const struct {
        const char *what;
        // Empty means the staff member's own offers; an id means those of that booking.
        std::optional<QString> bookingId;
        // The awkward id has a slash, an ampersand and an equals sign, which become %2F, %26 and
        // %3D. Unescaped, such an id could turn into another path or add a parameter of its own.
        QString path;
    } cases[] = {
        { "the staff member's", std::nullopt, QStringLiteral("/provider/replacement-offers") },
        { "a booking's", QStringLiteral("b/1&legacy_rule=true"), QStringLiteral("/bookings/b%2F1%26legacy_rule%3Dtrue/replacement-offers") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        CompanionReplacementsState state(container, row.bookingId, net.clock);
        const std::shared_ptr<PagedStore> offers = state.list();
        offers->start();
        testsupport::runUntil([&] { return offers->count() == 2; });
        EXPECT_EQ(net.server.requests().last().path, kReplacementBase + row.path);
        // No limit or cursor is sent, and nothing from the id has slipped into the query.
        EXPECT_EQ(net.server.requests().last().rawQuery, QString());
        const int before = reads(row.path);
        // The answer did carry a next_cursor, so only the list's own rule holds the request back.
        // The events are drained before counting, to give a stray request time to arrive.
        offers->more();
        testsupport::drainEvents();
        EXPECT_EQ(reads(row.path), before);
    }

    // The first record is complete and the second has no id. The good one isn't kept on its own:
    // the page fails and the count stays at 0.
    list = FakeResponse::envelope({ { "items", Json::array({ replacementOffer("r1"), Json { { "status", "ready" } } }) } });
    CompanionReplacementsState broken(container, std::nullopt, net.clock);
    broken.list()->start();
    testsupport::runUntil([&] { return broken.list()->firstPageFailed(); });
    EXPECT_EQ(broken.list()->count(), 0);
}

// A decision goes under "replace-" and the id to the encoded path with the shown version; whatever the outcome the
// offer reads again, and the same intent after a failure keeps its key.
TEST_F(CompanionReplacementStateTest, ADecisionSendsTheShownVersionAndReadsTheOfferAgain)
{
    CompanionReplacementDetailState state(container, QStringLiteral("r/1"), net.clock);
    const CompanionReplacement offer = loaded(state);
    // Checked at once, while the offer is still the last thing requested.
    EXPECT_EQ(net.server.requests().last().path, kReplacementBase + QStringLiteral("/replacement-offers/r%2F1"));
    const int detailReads = reads(QStringLiteral("/replacement-offers/r%2F1"));
    // The booking and the staff member's offers, as other screens watch them.
    const QString bookingPath = QStringLiteral("/api/v2/companion/bookings/b%2F1");
    // Registered before anything listens, because the first listener below already causes a read.
    net.server.on(QStringLiteral("GET"), bookingPath, FakeResponse::envelope({ { "id", "b/1" }, { "status", "BOOKED" } }));
    // The subscriptions are held in named variables so that both stay watched for the whole test.
    // The callbacks are empty; the reads are counted at the server.
    const ProviderSubscription booking
        = container.listen(companionBookingProvider(QStringLiteral("b/1")), [](const AsyncValue<CompanionBooking> &) {});
    // An empty key selects the staff member's own offers, the same list that the wait below
    // counts.
    const ProviderSubscription offers = container.listen(
        companionReplacementsProvider(CompanionReplacementsKey {}), [](const AsyncValue<CompanionPage<CompanionReplacement>> &) {});
    // Brings both to exactly one read, so that a second can only come from the decision.
    testsupport::runUntil([&] {
        return net.server.requestCount(QStringLiteral("GET"), bookingPath) == 1 && reads(QStringLiteral("/provider/replacement-offers")) == 1;
    });

    // A server failure leaves it open whether the decision was taken, which is why the reads are
    // expected after this outcome too.
    write = FakeResponse::json(500, Json { { "code", 50001 }, { "message", "服务繁忙" } });
    EXPECT_FALSE(testsupport::runTask(state.decide(offer, CompanionReplacementDetailState::kReject)));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, kReplacementBase + QStringLiteral("/replacement-offers/r%2F1/decisions"));
    // The 3 comes from the offer passed in, not from the booking, whose version is 8.
    EXPECT_EQ(writes.at(0).json->dump(), Json({ { "expected_version", 3 }, { "decision", "reject" } }).dump());
    EXPECT_TRUE(state.state().commandFailure);
    // One failed decision refreshes three things: the offer, its booking and the staff member's
    // list.
    testsupport::runUntil([&] {
        return reads(QStringLiteral("/replacement-offers/r%2F1")) == detailReads + 1
            && net.server.requestCount(QStringLiteral("GET"), bookingPath) == 2 && reads(QStringLiteral("/provider/replacement-offers")) == 2;
    });

    write = FakeResponse::envelope(Json::object());
    state.dismissError();
    net.clock.advance(std::chrono::milliseconds(500));
    // The same offer, version and decision as before, so this counts as a repeat of the first
    // attempt and not as a new one.
    EXPECT_TRUE(testsupport::runTask(state.decide(offer, CompanionReplacementDetailState::kReject)));
    ASSERT_EQ(writes.size(), 2);
    // Comes first because two missing headers would also compare equal. With the same key, the
    // server can recognise the repeat if the first attempt did go through.
    EXPECT_FALSE(writes.at(1).header("Idempotency-Key").isEmpty());
    EXPECT_EQ(writes.at(1).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
    testsupport::runUntil([&] { return reads(QStringLiteral("/replacement-offers/r%2F1")) == detailReads + 2; });

    net.clock.advance(std::chrono::milliseconds(500));
    // The other decision on the same offer is a different intent, so it must not travel under the
    // key of the rejection.
    EXPECT_TRUE(testsupport::runTask(state.decide(offer, CompanionReplacementDetailState::kAccept)));
    EXPECT_EQ(writes.at(2).json->dump(), Json({ { "expected_version", 3 }, { "decision", "accept" } }).dump());
    EXPECT_NE(writes.at(2).header("Idempotency-Key"), writes.at(1).header("Idempotency-Key"));
}

// Only six ASCII digits reach the server; a taken handover shows its notice for four seconds.
TEST_F(CompanionReplacementStateTest, AHandoverSendsOnlySixDigits)
{
    CompanionReplacementDetailState state(container, QStringLiteral("r/1"), net.clock);
    const CompanionReplacement offer = loaded(state);
    // One digit short, one too many, and six full-width digits. The last has the right length and
    // its characters are digits in Unicode, so a test by length or QChar::isDigit would let it
    // through.
    for (const QString &code : { QStringLiteral("12345"), QStringLiteral("1234567"), QStringLiteral("１２３４５６") }) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_FALSE(testsupport::runTask(state.handover(offer, code)));
        // The refusal is told through the notice, and the check after the loop confirms that none
        // of the three was sent.
        EXPECT_EQ(state.state().notice, CompanionReplacementDetailState::kCodeInvalid);
    }
    EXPECT_TRUE(writes.isEmpty());

    net.clock.advance(std::chrono::milliseconds(500));
    // The leading zero matters: the code has to travel as text, since as a number it would arrive
    // as 24681.
    EXPECT_TRUE(testsupport::runTask(state.handover(offer, QStringLiteral("024681"))));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, kReplacementBase + QStringLiteral("/replacement-offers/r%2F1/handover"));
    EXPECT_EQ(writes.at(0).json->dump(), Json({ { "expected_version", 3 }, { "code", "024681" } }).dump());
    EXPECT_EQ(state.state().notice, CompanionReplacementDetailState::kHandedOver);
    // Tests the edge from both sides: at 3999 ms the notice is still there, and one more
    // millisecond makes the four seconds and clears it.
    net.clock.advance(std::chrono::milliseconds(3999));
    // Moving the clock only makes timers due; the events have to run before the state can show it.
    testsupport::drainEvents();
    EXPECT_FALSE(state.state().notice.isEmpty());
    net.clock.advance(std::chrono::milliseconds(1));
    testsupport::drainEvents();
    EXPECT_TRUE(state.state().notice.isEmpty());
}

// The code is asked for with the booking's version on the booking's encoded path; a failure answers none and reads
// the offer again.
TEST_F(CompanionReplacementStateTest, TheHandoverCodeIsAskedWithTheBookingVersion)
{
    CompanionReplacementDetailState state(container, QStringLiteral("r/1"), net.clock);
    const CompanionReplacement offer = loaded(state);
    write = FakeResponse::envelope({ { "code", "135790" }, { "expires_at", "2027-03-05T02:15:00Z" } });
    const std::optional<CompanionCode> code = testsupport::runTask(state.handoverCode(offer));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->code, QStringLiteral("135790"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, kReplacementBase + QStringLiteral("/bookings/b%2F1/confirmation-code"));
    // Here the version is the booking's 8, since the request goes to the booking. The offer's id
    // is written as it is, "r/1", because the escaping belongs to paths and not to the body.
    EXPECT_EQ(writes.at(0).json->dump(),
        Json({ { "expected_version", 8 }, { "action", "handover" }, { "replacement_id", "r/1" } }).dump());

    // Counted after the successful request, so the one extra read awaited below belongs to the
    // failure.
    const int detailReads = reads(QStringLiteral("/replacement-offers/r%2F1"));
    // A conflict means that the shown versions may be out of date, and reading the offer again
    // brings in the current ones for another try.
    write = FakeResponse::json(409, Json { { "code", 40904 }, { "message", "预约信息已更新，请刷新后重试" } });
    net.clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(testsupport::runTask(state.handoverCode(offer)).has_value());
    testsupport::runUntil([&] { return reads(QStringLiteral("/replacement-offers/r%2F1")) == detailReads + 1; });
}

} // namespace
