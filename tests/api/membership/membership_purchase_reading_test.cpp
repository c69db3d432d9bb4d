/*
 * Checks the reading rules that the purchase replies share: dates, money, counts, intervals, wire
 * names and restore totals. A test takes a valid reply, breaks one thing in a copy and passes the
 * decode call to purchaseDecodeOutcome, which turns the result into text that the case tables can
 * name. An empty outcome means accepted, "reply" means the reply was malformed, and other words
 * belong to the message of a rule broken by well-formed values. Which of the two errors appears is
 * part of what is checked. The last test covers payment scopes and the read model made from an
 * order.
 */
#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_purchase_operation.h"
#include "api/membership/membership_purchase_order.h"
#include "api/membership/membership_purchase_outcome.h"
#include "api/membership/membership_status.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using membershippurchasetest::expectPurchaseOutcome;
using membershippurchasetest::purchaseDecodeOutcome;

// A quote with neither price nor trial eligibility, both of which may be absent. The date and
// money tests write their one field into it, so a failure can come from that field alone.
Json readingQuote()
{
    return Json { { "quote_id", "q1" }, { "expires_at", "2024-05-01T00:15:00Z" }, { "product_id", "membership_month" },
        { "channel", "apple_iap" }, { "catalog_revision", "cat-1" }, { "mode", "trial" }, { "allowed", true },
        { "legal_versions", Json { { "terms", "t-1" } } } };
}

TEST(MembershipPurchaseReadingTest, DatesNeedAZoneAndAreHeldInUtc)
{
    struct Case {
        Json text;
        const char *utc; // nullptr: the reply error
    };
    // The first five rows name the same day's midnight in UTC, one of them a quarter second later:
    // 19:00 on 30 April at -05:00 plus five hours is 00:00 on 1 May, and 05:30 at +0530 shows that
    // the offset may lack its colon. A time without a zone is refused rather than taken as local
    // or UTC, and blanks around the text are not trimmed. Numbers and null fail in the same way as
    // bad text.
    const std::vector<Case> cases = {
        { "2024-05-01T08:00:00+08:00", "2024-05-01T00:00:00Z" },
        { "2024-05-01T00:00:00Z", "2024-05-01T00:00:00Z" },
        { "2024-05-01T00:00:00.250Z", "2024-05-01T00:00:00.250Z" },
        { "2024-04-30T19:00:00-05:00", "2024-05-01T00:00:00Z" },
        { "2024-05-01T05:30:00+0530", "2024-05-01T00:00:00Z" },
        { "2024-05-01T00:00:00", nullptr },
        { "2024-05-01T08:00", nullptr },
        { "2024-05-01", nullptr },
        { " 2024-05-01T00:00:00Z", nullptr },
        { "2024-05-01T00:00:00Z ", nullptr },
        { "2024-13-01T00:00:00Z", nullptr },
        { "yesterday", nullptr },
        { "", nullptr },
        { 1714521600, nullptr },
        { nullptr, nullptr },
    };
    for (const Case &c : cases) {
        // The rows have no names, so the JSON text serves as the trace; its quotes make a leading
        // or trailing blank visible.
        SCOPED_TRACE(c.text.dump());
        Json data = readingQuote();
        data["expires_at"] = c.text;
        if (!c.utc) {
            EXPECT_EQ(purchaseDecodeOutcome([&] { (void)PurchaseQuote::decode(data); }), QStringLiteral("reply"));
            continue;
        }
        // Compares instants, so the expected text in UTC matches whatever offset the reply used.
        EXPECT_EQ(PurchaseQuote::decode(data).expiresAt, *Instant::parseIso(QString::fromLatin1(c.utc)));
    }
}

TEST(MembershipPurchaseReadingTest, MoneyTakesSafeIntegersAndCapitalCodes)
{
    struct Case {
        const char *name;
        Json money;
        const char *outcome;
    };
    // The limit is 2^53 - 1, the last integer before a double begins to skip values. One more is
    // still a proper JSON integer, so it breaks a rule and is not a malformed reply. The same goes
    // for 2^64 - 1, which would turn into -1 and look like the negative case if it were read as a
    // signed 64-bit number. A float is malformed even at 5.0. A currency of blanks is malformed,
    // while other text that is not three capitals gets the message about the code.
    const std::vector<Case> cases = {
        { "whole units", Json { { "minor_units", 1800 }, { "currency", "CNY" } }, "" },
        { "largest safe integer", Json { { "minor_units", 9007199254740991LL }, { "currency", "USD" } }, "" },
        { "one past the safe range", Json { { "minor_units", 9007199254740992LL }, { "currency", "CNY" } },
            "outside safe range" },
        { "past 64 bits", Json { { "minor_units", 18446744073709551615ULL }, { "currency", "CNY" } },
            "outside safe range" },
        { "a float of whole value", Json { { "minor_units", 5.0 }, { "currency", "CNY" } }, "reply" },
        { "a fraction", Json { { "minor_units", 5.5 }, { "currency", "CNY" } }, "reply" },
        { "below zero", Json { { "minor_units", -1 }, { "currency", "CNY" } }, "reply" },
        { "units as text", Json { { "minor_units", "1800" }, { "currency", "CNY" } }, "reply" },
        { "units missing", Json { { "currency", "CNY" } }, "reply" },
        { "small letters", Json { { "minor_units", 1 }, { "currency", "cny" } }, "must be ISO-style code" },
        { "two letters", Json { { "minor_units", 1 }, { "currency", "CN" } }, "must be ISO-style code" },
        { "four letters", Json { { "minor_units", 1 }, { "currency", "CNYY" } }, "must be ISO-style code" },
        { "a blank before", Json { { "minor_units", 1 }, { "currency", " CNY" } }, "must be ISO-style code" },
        { "blank currency", Json { { "minor_units", 1 }, { "currency", "  " } }, "reply" },
        { "currency as number", Json { { "minor_units", 1 }, { "currency", 156 } }, "reply" },
        { "range checked before the code", Json { { "minor_units", 9007199254740992LL }, { "currency", "cny" } },
            "outside safe range" },
        { "not an object", Json::array({ 1800, "CNY" }), "reply" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = readingQuote();
        data["price"] = c.money;
        expectPurchaseOutcome(purchaseDecodeOutcome([&] { (void)PurchaseQuote::decode(data); }), c.outcome);
    }
    // The quote sets no lower bound above zero for its price. A catalog plan is stricter and
    // refuses a price of zero.
    Json free = readingQuote();
    free["price"] = Json { { "minor_units", 0 }, { "currency", "CNY" } };
    EXPECT_EQ(PurchaseQuote::decode(free).price->minorUnits, 0) << "zero is a valid amount where the record allows it";
}

// The plan is a quarter, whose months must be 3, so 3.0 has the right value and fails for its type
// alone. It is also not sellable, which keeps the rule about price and provider mapping out of the
// way.
TEST(MembershipPurchaseReadingTest, CountsAreJsonIntegersNotFloats)
{
    // The values are wrapped in Json by hand because the list mixes C++ types; Json(true) and
    // Json("3") must not be converted into a count.
    for (const Json &months : { Json(3.0), Json(3.5), Json("3"), Json(true), Json(-3), Json(nullptr) }) {
        SCOPED_TRACE(months.dump());
        Json catalog { { "catalog_revision", "c" }, { "benefits_version", "b" }, { "sales_enabled", false },
            { "query_enabled", false }, { "restore_enabled", false }, { "manage_enabled", false },
            { "support_enabled", false }, { "trial_enabled", false }, { "legal_versions", Json::object() },
            { "plans", Json::array({ Json { { "code", "membership_quarter" }, { "months", months }, { "sellable", false } } }) } };
        EXPECT_EQ(purchaseDecodeOutcome([&] { (void)PurchaseCatalog::decode(catalog); }), QStringLiteral("reply"));
    }
}

// The server time, 10 May, lies inside the current interval of 1 May to 1 June, which is what
// active_now being true demands. Cases that flip the flag must therefore deal with the interval
// too.
Json readingStatus()
{
    return Json { { "entitlement_revision", "rev-1" }, { "server_time", "2024-05-10T00:00:00Z" }, { "active_now", true },
        { "purchase_eligible", false }, { "purchase_reason", "display_only" },
        { "current_contiguous_interval", Json { { "start", "2024-05-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } } },
        { "future_intervals", Json::array() }, { "sources", Json::array() } };
}

Json readingSpan(const char *start, const char *end)
{
    return Json { { "start", start }, { "end", end } };
}

TEST(MembershipPurchaseReadingTest, StatusIntervalsMustAgreeWithTheServerTime)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        const char *outcome;
    };
    // The current interval includes its start but not its end: a server time equal to the start is
    // active, one equal to the end is not. A future interval must begin later than the current
    // end, since one that touches it would belong to the same contiguous stretch; 1 June 00:00:00
    // is refused and 00:00:01 accepted.
    const std::vector<Case> cases = {
        { "active without interval", [](Json &d) { d.erase("current_contiguous_interval"); }, "reply" },
        { "inactive with interval", [](Json &d) { d["active_now"] = false; }, "reply" },
        { "inactive without interval",
            [](Json &d) {
                // Both lines are needed. With the flag alone changed, this would be the refused
                // case above it. Null counts the same as a removed key.
                d["active_now"] = false;
                d["current_contiguous_interval"] = nullptr;
            },
            "" },
        { "ends at the server time",
            [](Json &d) { d["current_contiguous_interval"] = readingSpan("2024-05-01T00:00:00Z", "2024-05-10T00:00:00Z"); },
            "reply" },
        { "starts at the server time",
            [](Json &d) { d["current_contiguous_interval"] = readingSpan("2024-05-10T00:00:00Z", "2024-06-01T00:00:00Z"); },
            "" },
        { "future touching the current",
            [](Json &d) { d["future_intervals"] = Json::array({ readingSpan("2024-06-01T00:00:00Z", "2024-07-01T00:00:00Z") }); },
            "reply" },
        { "future a second later",
            [](Json &d) { d["future_intervals"] = Json::array({ readingSpan("2024-06-01T00:00:01Z", "2024-07-01T00:00:00Z") }); },
            "" },
        { "future out of order",
            [](Json &d) {
                // Both spans begin after the current end of 1 June, so their order is the one
                // thing wrong here.
                d["future_intervals"] = Json::array({ readingSpan("2024-08-01T00:00:00Z", "2024-09-01T00:00:00Z"),
                    readingSpan("2024-06-02T00:00:00Z", "2024-07-01T00:00:00Z") });
            },
            "reply" },
        { "future before the server time while inactive",
            [](Json &d) {
                // The current interval has to go along with the flag, otherwise the reply would
                // fail for that contradiction and not for the future span, which starts on 9 May,
                // a day before the server time.
                d["active_now"] = false;
                d.erase("current_contiguous_interval");
                d["future_intervals"] = Json::array({ readingSpan("2024-05-09T00:00:00Z", "2024-07-01T00:00:00Z") });
            },
            "reply" },
        { "interval without zone",
            [](Json &d) { d["current_contiguous_interval"]["end"] = "2024-06-01T00:00:00"; }, "reply" },
        { "interval not an object", [](Json &d) { d["current_contiguous_interval"] = "2024-05"; }, "reply" },
        { "sources not a list", [](Json &d) { d["sources"] = Json::object(); }, "reply" },
        { "future intervals missing", [](Json &d) { d.erase("future_intervals"); }, "reply" },
        { "revision blank", [](Json &d) { d["entitlement_revision"] = " \t"; }, "reply" },
        { "apple facts with a zoneless date",
            [](Json &d) { d["apple_subscription"] = Json { { "pending_effective_at", "2024-06-01T00:00:00" } }; }, "reply" },
        { "apple facts all absent", [](Json &d) { d["apple_subscription"] = Json::object(); }, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = readingStatus();
        c.edit(data);
        expectPurchaseOutcome(purchaseDecodeOutcome([&] { (void)MembershipStatus::decode(data, std::nullopt); }), c.outcome);
    }
    // The environment comes from the second argument and not from the reply, which has no such
    // field.
    const MembershipStatus status = MembershipStatus::decode(readingStatus(), QStringLiteral("sandbox"));
    EXPECT_EQ(status.displayEnvironment, QStringLiteral("sandbox")) << "kept as the caller gave it";
}

TEST(MembershipPurchaseReadingTest, OnlyAQuarantinedSourceMayLackItsInterval)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
        const char *outcome;
    };
    // Start and end go together: one without the other is refused in any row, even for a
    // quarantined source. Leaving out both is accepted for a quarantined source and refused for an
    // active one.
    const std::vector<Case> cases = {
        { "with interval", [](Json &) {}, "" },
        { "start without end", [](Json &s) { s.erase("end"); }, "reply" },
        { "end without start", [](Json &s) { s.erase("start"); }, "reply" },
        { "quarantined with neither",
            [](Json &s) {
                s.erase("start");
                s.erase("end");
                s["source_state"] = "quarantined";
            },
            "" },
        { "quarantined with start only",
            [](Json &s) {
                s.erase("end");
                s["source_state"] = "quarantined";
            },
            "reply" },
        { "active with neither",
            [](Json &s) {
                // source_state stays "active", which is the sole difference from the accepted
                // quarantined case.
                s.erase("start");
                s.erase("end");
            },
            "reply" },
        { "unknown channel", [](Json &s) { s["channel"] = "paypal"; }, "reply" },
        { "renewal as text", [](Json &s) { s["auto_renew"] = "true"; }, "reply" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A complete source that passes unedited, as the first row confirms. It is rebuilt in the
        // loop, so a key erased by one case is back for the next.
        Json source { { "start", "2024-05-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" }, { "order_id", "o-1" },
            { "channel", "wechat_app" }, { "trial", false }, { "source_state", "active" } };
        c.edit(source);
        Json data = readingStatus();
        data["sources"] = Json::array({ source });
        expectPurchaseOutcome(purchaseDecodeOutcome([&] { (void)MembershipStatus::decode(data, std::nullopt); }), c.outcome);
    }
}

TEST(MembershipPurchaseReadingTest, WireValuesNameTheirMembers)
{
    EXPECT_EQ(MembershipPurchaseWire::channelWire(PaymentChannel::appleIap), QStringLiteral("apple_iap"));
    EXPECT_EQ(MembershipPurchaseWire::channelWire(PaymentChannel::alipayApp), QStringLiteral("alipay_app"));
    EXPECT_EQ(MembershipPurchaseWire::renewalMode(PaymentChannel::appleIap), RenewalMode::automatic);
    EXPECT_EQ(MembershipPurchaseWire::renewalMode(PaymentChannel::wechatApp), RenewalMode::manual);
    EXPECT_EQ(MembershipPurchaseWire::progressText(OrderProgress::trialPendingDelivery), QStringLiteral("trial_pending_delivery"));
    EXPECT_EQ(MembershipPurchaseWire::filterWire(OrderHistoryFilter::refunded), QStringLiteral("refunded"));
    EXPECT_EQ(MembershipPurchaseWire::platformText(MembershipPlatform::windows), QStringLiteral("windows"));

    // Every wire value of the order's states reads back as its member; a near miss is the reply error.
    const Json order { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "alipay_app" },
        { "kind", "paid_purchase" }, { "verification", "pending" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "created" }, { "can_continue", false } };
    // Walks the table itself, so a state added there is tested without a change here. The base
    // order has delivery not_started and refund none because a delivery or refund is refused
    // unless the payment is verified.
    for (const auto &[member, wire] : MembershipPurchaseWire::kVerificationStates) {
        Json data = order;
        data["verification"] = wire;
        // A verified order must carry an amount that suits its kind, so this state alone needs the
        // extra field to decode.
        if (member == VerificationState::verified)
            data["amount"] = Json { { "minor_units", 100 }, { "currency", "CNY" } };
        EXPECT_EQ(MembershipPurchaseOrder::decode(data).verification, member) << wire;
    }
    // Matching is exact: neither case nor a trailing blank is forgiven.
    for (const char *near : { "Pending", "pending ", "PENDING" }) {
        Json data = order;
        data["verification"] = near;
        EXPECT_EQ(purchaseDecodeOutcome([&] { (void)MembershipPurchaseOrder::decode(data); }), QStringLiteral("reply")) << near;
    }
}

TEST(MembershipPurchaseReadingTest, RestoreRepliesMustAddUp)
{
    // The base counts add up: 1 active + 0 expired + 0 conflicts + 2 errors = 3 processed, out of
    // 3 received.
    const auto restore = [](Json edit) {
        Json data { { "operation_id", "r-1" }, { "state", "succeeded" }, { "system_complete", true },
            { "received_count", 3 }, { "processed_count", 3 }, { "active_count", 1 }, { "expired_count", 0 },
            { "conflict_count", 0 }, { "error_count", 2 } };
        // update replaces whole values by key and leaves other keys alone. A null in the edit is
        // stored as null and does not remove the key.
        data.update(edit);
        return data;
    };
    struct Case {
        const char *name;
        Json edit;
        const char *outcome;
    };
    // The rows are chosen to break one rule at a time. With received at 2, the outcomes still sum
    // to the 3 processed, but 3 is more than 2. With one error, 1 + 1 falls short of 3. The
    // negative row raises active to 2 so that 2 - 1 + 0 + 2 is still 3, leaving the sign as the
    // only fault.
    const std::vector<Case> cases = {
        { "adds up", Json::object(), "" },
        { "processed over received", Json { { "received_count", 2 } }, "reply" },
        { "outcomes short of processed", Json { { "error_count", 1 } }, "reply" },
        { "negative count", Json { { "expired_count", -1 }, { "active_count", 2 } }, "reply" },
        { "count as float", Json { { "active_count", 1.0 } }, "reply" },
        { "state not one of five", Json { { "state", "rejected" } }, "reply" },
        { "system flag missing", Json { { "system_complete", nullptr } }, "reply" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectPurchaseOutcome(purchaseDecodeOutcome([&] { (void)MembershipRestoreResult::decode(restore(c.edit)); }), c.outcome);
    }
    // The base reply has no field for this flag, and its absence reads as false instead of
    // failing.
    EXPECT_FALSE(MembershipRestoreResult::decode(restore(Json::object())).enumerationRecorded);
    // One active purchase beside two errors is neither a full success nor a failure.
    EXPECT_EQ(MembershipRestoreResult::decode(restore(Json::object())).outcome(), RestoreOutcome::partial);
}

TEST(MembershipPurchaseReadingTest, ReadModelScopesAreCheckedAndCompared)
{
    // A single blank is refused like an empty id. These are argument errors, so the outcome holds
    // the message, which names the field.
    EXPECT_TRUE(purchaseDecodeOutcome([] { (void)PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral(" "), QStringLiteral("a")); })
                    .contains(QStringLiteral("applicationId")));
    // QString() is a null string, and it counts as blank too.
    EXPECT_TRUE(purchaseDecodeOutcome([] { (void)PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("app"), QString()); })
                    .contains(QStringLiteral("must not be blank")));
    const PaymentScope a = PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("app"), QStringLiteral("u1"));
    const PaymentScope b = PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("app"), QStringLiteral("u1"));
    EXPECT_EQ(a, b);
    // Qt's hash containers rely on this: equal keys must have equal hashes, or a lookup with an
    // equal scope would miss its entry.
    EXPECT_EQ(qHash(a), qHash(b));
    // The account alone differs, so it must take part in the comparison.
    EXPECT_NE(a, PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("app"), QStringLiteral("u2")));

    // A verified trial needs the Apple channel and an amount of zero; with either changed, decode
    // would refuse the order before status() is reached.
    const Json order { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "free_trial" }, { "verification", "verified" }, { "delivery", "pending" }, { "refund", "none" },
        { "amount", Json { { "minor_units", 0 }, { "currency", "CNY" } } }, { "created_at", "2024-05-01T00:00:00Z" },
        { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "pending" }, { "stage", "delivering" },
        { "can_continue", false } };
    // The order's JSON holds no application or account, so status() fills the scope with two fixed
    // texts. They are placeholders and cannot tell the orders of two accounts apart.
    const OrderReadModel model = MembershipPurchaseOrder::decode(order).status();
    EXPECT_EQ(model.scope.applicationId, QStringLiteral("decoded-read-model"));
    EXPECT_EQ(model.scope.accountId, QStringLiteral("authenticated-owner"));
    // Verified but not yet delivered, and the kind is a trial; a paid order at the same point is
    // paidPendingDelivery.
    EXPECT_EQ(model.progress(), OrderProgress::trialPendingDelivery);
    // Building the model directly applies the same blank check as the scope. The amount may be
    // absent here because the payment is unverified.
    EXPECT_TRUE(purchaseDecodeOutcome([] {
        (void)OrderReadModel::make(PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("a"), QStringLiteral("b")),
            QStringLiteral("  "), OrderKind::paidPurchase, PaymentChannel::wechatApp, VerificationState::unverified,
            DeliveryState::notStarted, RefundState::none, std::nullopt);
    }).contains(QStringLiteral("orderId")));
}

} // namespace
