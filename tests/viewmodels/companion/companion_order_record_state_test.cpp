/*
 * Checks CompanionOrderRecordState, which loads one payment, refund or dispute of a booking and
 * can ask the payment channel about a payment. The fake server answers bookings, records and
 * channel checks from three separate fields, so a test can change one between loading the record
 * and calling queryPayment(). The key joins booking, kind and record id. In the tests that run
 * several cases on one container, useRecordOnly comes after the answers are set and before the
 * next state is built.
 */
#include "viewmodels/companion/companion_order_record_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_order_record_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kRecordBookingPath = QStringLiteral("/api/v2/companion/bookings/b%2F1");
const QString kRecordPaymentPath = QStringLiteral("/api/v1/companion/payment-attempts/p%2F1");

// The defaults are the combination in which a payment can be both shown and checked: the buyer's
// view of a booking on the scheduled workflow.
Json recordBooking(const char *role = "buyer", const char *workflow = "scheduled_service_v1")
{
    return Json { { "id", "b/1" }, { "status", "BOOKED" }, { "viewer_role", role }, { "workflow", workflow },
        { "product_title", "城市漫步" }, { "start_at", "2026-12-24T02:00:00Z" } };
}

// The record is taken by value, so the caller's own stays unchanged. Overrides replace or add
// top-level keys; a nullptr override keeps the key with a null value, as the "no amount" case
// needs.
Json recordWith(Json record, const Json &overrides)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        record[it.key()] = *it;
    return record;
}

Json recordPayment(Json overrides = Json::object())
{
    return recordWith(Json { { "id", "p/1" }, { "booking_id", "b/1" }, { "status", "PENDING" }, { "channel", "wechat" },
                          { "amount_minor", 9950 } },
        overrides);
}

class CompanionOrderRecordStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.onPrefix(QStringLiteral("GET"), kRecordBookingPath, [this](const RecordedRequest &) { return booking; });
        // The record at ".../detail", the channel's check without it.
        net.server.onPrefix(QStringLiteral("GET"), kRecordPaymentPath, [this](const RecordedRequest &request) {
            // Both paths start the same and share this handler, so the suffix alone separates a
            // read of the record from a channel check.
            return request.path.endsWith(QStringLiteral("/detail")) ? record : check;
        });
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/refunds/"),
            [this](const RecordedRequest &) { return record; });
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/disputes/"),
            [this](const RecordedRequest &) { return record; });
    }

    static void settle(CompanionOrderRecordState &state)
    {
        testsupport::runUntil([&] { return !state.state().record.isLoading(); });
    }
    [[nodiscard]] int checks() const
    {
        // Reads of the record at ".../detail" must stay out of this number: the account test waits
        // for exactly 1 after the record has already been loaded.
        return net.server.requestCount(QStringLiteral("GET"), kRecordPaymentPath);
    }
    void useRecordOnly(CompanionRecordKind kind)
    {
        // The kind is set first because the record provider is looked up by the whole key; with
        // the old kind, the wrong entry would be invalidated. The booking goes too, since cases
        // change the viewer's role in it.
        key.kind = kind;
        container.invalidate(companionBookingProvider(QStringLiteral("b/1")));
        container.invalidate(companionOrderRecordProvider(key));
    }

    CompanionOrderRecordKey key { QStringLiteral("b/1"), CompanionRecordKind::payment, QStringLiteral("p/1") };
    FakeResponse booking = FakeResponse::envelope(recordBooking());
    FakeResponse record = FakeResponse::envelope(recordPayment());
    FakeResponse check = FakeResponse::envelope(recordPayment());
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// A record shows only on its own booking and to whom it belongs; anything else is "unavailable", with nothing of
// the record kept.
TEST_F(CompanionOrderRecordStateTest, ARecordShowsOnlyOnItsOwnBookingToWhomItBelongs)
{
    struct Case {
        const char *what;
        CompanionRecordKind kind;
        Json booking;
        Json record;
        bool shown;
    };
    const Json dispute { { "id", "p/1" }, { "booking_id", "b/1" }, { "status", "resolved" }, { "viewer_role", "reporter" },
        { "refund_minor", 0 } };
    // Amounts must be whole and not negative: -1, 1.5 and null are refused, while the text "500"
    // is accepted. The dispute rows cross the roles, a "reporter" record on a "provider" booking
    // and a "provider" record on a "buyer" booking, so the record's own role must decide.
    const QList<Case> cases {
        { "the buyer's payment", CompanionRecordKind::payment, recordBooking(), recordPayment(), true },
        { "a payment of another booking", CompanionRecordKind::payment, recordBooking(),
            recordPayment({ { "booking_id", "b/2" } }), false },
        { "another record than the path's", CompanionRecordKind::payment, recordBooking(), recordPayment({ { "id", "p/2" } }),
            false },
        { "the staff member's look at a payment", CompanionRecordKind::payment, recordBooking("provider"), recordPayment(),
            false },
        { "a negative amount", CompanionRecordKind::payment, recordBooking(), recordPayment({ { "amount_minor", -1 } }), false },
        { "an amount of a fraction", CompanionRecordKind::refund, recordBooking(), recordPayment({ { "amount_minor", 1.5 } }),
            false },
        { "no amount", CompanionRecordKind::refund, recordBooking(), recordPayment({ { "amount_minor", nullptr } }), false },
        { "a refund with an amount as text", CompanionRecordKind::refund, recordBooking(),
            recordPayment({ { "amount_minor", "500" } }), true },
        { "the dispute's reporter", CompanionRecordKind::dispute, recordBooking("provider"), dispute, true },
        { "a dispute seen as staff", CompanionRecordKind::dispute, recordBooking(),
            recordWith(dispute, { { "viewer_role", "provider" } }), false },
        { "a dispute with a negative refund", CompanionRecordKind::dispute, recordBooking(),
            recordWith(dispute, { { "refund_minor", -5 } }), false },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        booking = FakeResponse::envelope(item.booking);
        record = FakeResponse::envelope(item.record);
        useRecordOnly(item.kind);
        CompanionOrderRecordState state(container, key);
        settle(state);
        // Shown means a value with no error beside it; a value kept next to an error counts as not
        // shown.
        EXPECT_EQ(state.state().record.hasValue() && !state.state().record.hasError(), item.shown);
        if (!item.shown)
            EXPECT_TRUE(companionRecordIsUnavailable(state.state().record.error()));
        if (item.shown && item.kind == CompanionRecordKind::dispute) {
            // A dispute reads no booking: its booking is the path's id and the record's role alone.
            EXPECT_EQ(state.state().record.value().booking.viewerRole, QStringLiteral("reporter"));
            // The server's booking does have a "start_at", so an empty startAt shows that it was
            // not used.
            EXPECT_FALSE(state.state().record.value().booking.startAt.has_value());
        }
    }
}

// The check asks the channel once and reads the record again; a booking of another workflow is told so without
// asking; a failure is told by its text.
TEST_F(CompanionOrderRecordStateTest, APaymentCheckAsksTheChannelOnlyOnTheScheduledWorkflow)
{
    struct Case {
        const char *what;
        Json booking;
        FakeResponse check;
        int checks;
        QString notice;
    };
    // When the channel is down the check still counts as asked, and the notice is the app's own
    // text and not the server's "渠道维护".
    const QList<Case> cases {
        { "the scheduled workflow", recordBooking(), FakeResponse::envelope(recordPayment({ { "status", "SUCCEEDED" } })), 1,
            CompanionOrderRecordState::kChecked },
        { "another workflow", recordBooking("buyer", "legacy_v0"), FakeResponse::envelope(recordPayment()), 0,
            CompanionOrderRecordState::kOtherWorkflow },
        { "the channel is down", recordBooking(),
            FakeResponse::json(503, Json { { "code", 50304 }, { "message", "渠道维护" } }), 1,
            QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。") },
        { "the booking is no longer the buyer's", recordBooking("provider"), FakeResponse::envelope(recordPayment()), 0,
            CompanionOrderRecordState::kUnavailableNotice },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        // Each case loads from the same good booking and record, so that there is a record on show
        // before the check; the case's own booking comes in only afterwards.
        booking = FakeResponse::envelope(recordBooking());
        record = FakeResponse::envelope(recordPayment());
        useRecordOnly(CompanionRecordKind::payment);
        CompanionOrderRecordState state(container, key);
        settle(state);
        ASSERT_TRUE(state.state().record.hasValue());
        check = item.check;
        // The test invalidates nothing at this point, so the two refusals hold only if
        // queryPayment() reads the booking again instead of relying on the one loaded with the
        // record.
        booking = FakeResponse::envelope(item.booking);
        const int before = checks();
        testsupport::runTask(state.queryPayment());
        EXPECT_EQ(checks() - before, item.checks);
        EXPECT_EQ(state.state().notice, item.notice);
        EXPECT_FALSE(state.state().querying);
        // The check is a read: it sends no idempotency key.
        for (const RecordedRequest &request : net.server.requests())
            EXPECT_FALSE(request.hasHeader("Idempotency-Key"));
    }
}

// A check whose answer comes after a change of account says nothing and leaves the page idle.
TEST_F(CompanionOrderRecordStateTest, ACheckAnsweredAfterAnAccountChangeIsDroppedSilently)
{
    CompanionOrderRecordState state(container, key);
    settle(state);
    ASSERT_TRUE(state.state().record.hasValue());
    // The delay of 300 ms leaves room to change the account while the check is still out.
    check = FakeResponse::envelope(recordPayment({ { "status", "SUCCEEDED" } })).withDelay(300);
    auto checking = state.queryPayment();
    // Waiting until the server has the request puts the account change after the question and
    // before the answer, which is the order under test.
    testsupport::runUntil([&] { return checks() == 1; });
    EXPECT_TRUE(state.state().querying);
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a.other"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("10001") });
    testsupport::runTask(std::move(checking));
    EXPECT_TRUE(state.state().notice.isEmpty());
    // A serial still at 0 shows that no notice was raised at all, which the empty text alone would
    // not prove.
    EXPECT_EQ(state.state().noticeSerial, 0u);
    // Dropping the answer must still end querying, or the page would stay busy with no answer left
    // to release it.
    EXPECT_FALSE(state.state().querying);
}

} // namespace
