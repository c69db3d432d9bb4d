/*
 * Checks the purchase records as whole replies: catalogs, quotes, orders, order pages, operations
 * and restore results. The valid... builders supply replies that decode, and expectOutcomes runs a
 * table of small edits against them, comparing what purchaseDecodeOutcome reports. Malformed
 * fields must give the reply error, while well-formed values that contradict each other must give
 * the message of the broken rule. Further tables check what is derived after decoding, such as an
 * order's state and progress or the outcome of a restore.
 */
#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_catalog.h"
#include "api/membership/membership_purchase_operation.h"
#include "api/membership/membership_purchase_order.h"
#include "api/membership/membership_purchase_outcome.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using membershippurchasetest::purchaseDecodeOutcome;

struct RecordCase {
    const char *name;
    std::function<void(Json &)> edit;
    const char *outcome; // "" accepted, "reply", or some words of the argument error's message
};

// The decode step is passed in, so one loop serves all record types. `valid` is copied for each
// row and stays unchanged, which keeps the rows independent of their order. Words given as the
// expected outcome need only occur somewhere in the message.
void expectOutcomes(const Json &valid, const std::vector<RecordCase> &cases, const std::function<void(const Json &)> &decode)
{
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = valid;
        c.edit(data);
        membershippurchasetest::expectPurchaseOutcome(purchaseDecodeOutcome([&] { decode(data); }), c.outcome);
    }
}

// Code and months belong together: membership_quarter goes with 3. The plan is sellable, so price
// and provider product id are both required.
Json validPlan()
{
    return Json { { "code", "membership_quarter" }, { "months", 3 },
        { "price", Json { { "minor_units", 6800 }, { "currency", "CNY" } } }, { "provider_product_id", "p.quarter" },
        { "sellable", true } };
}

// "terms" stands before "privacy" on purpose, against the alphabet, so that the order check below
// can tell the reply's own order from a sorted one.
Json validCatalog()
{
    return Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" }, { "sales_enabled", false },
        { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false },
        { "support_enabled", true }, { "trial_enabled", false }, { "plans", Json::array({ validPlan() }) },
        { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } }, { "unavailable_reason", nullptr } };
}

TEST(PurchaseCatalogTest, DecodesPlansInOrderAndRejectsBrokenRules)
{
    const PurchaseCatalog catalog = PurchaseCatalog::decode(validCatalog());
    // ASSERT stops the test here, because indexing an empty list on the next line would crash
    // instead of reporting a failure.
    ASSERT_EQ(catalog.plans.size(), 1);
    EXPECT_EQ(catalog.plans[0].price, MembershipMoney::make(6800, QStringLiteral("CNY")));
    ASSERT_EQ(catalog.legalVersions.size(), 2);
    EXPECT_EQ(catalog.legalVersions[0].first, QStringLiteral("terms")) << "the reply's member order";
    // The reply has no such field; an absent flag reads as false. The switches such as
    // support_enabled are stricter, and leaving one out is a reply error.
    EXPECT_FALSE(catalog.transactionLinkSupported);

    // Four months is a sound count that does not fit the quarter, so it gives the rule's message;
    // 5.0 or -1 minor units are not valid amounts at all and give "reply". The product id shows
    // both kinds: absent, it breaks the rule for sellable plans, but blank it is malformed.
    expectOutcomes(validCatalog(),
        {
            { "quarter of four months", [](Json &d) { d["plans"][0]["months"] = 4; }, "Product code and cycle must match" },
            { "unknown plan code", [](Json &d) { d["plans"][0]["code"] = "membership_week"; }, "Product code and cycle" },
            { "sellable without product id", [](Json &d) { d["plans"][0].erase("provider_product_id"); },
                "Sellable product requires price and provider mapping" },
            { "not sellable without product id",
                [](Json &d) {
                    // Without the id the plan is acceptable only once it is no longer sellable, so
                    // both fields change together.
                    d["plans"][0].erase("provider_product_id");
                    d["plans"][0]["sellable"] = false;
                },
                "" },
            { "blank product id", [](Json &d) { d["plans"][0]["provider_product_id"] = " "; }, "reply" },
            { "price of zero", [](Json &d) { d["plans"][0]["price"]["minor_units"] = 0; }, "A paid catalog price must be positive" },
            { "no support switch", [](Json &d) { d.erase("support_enabled"); }, "reply" },
            { "no benefits version", [](Json &d) { d.erase("benefits_version"); }, "reply" },
            { "legal versions missing", [](Json &d) { d.erase("legal_versions"); }, "reply" },
            { "legal version not text", [](Json &d) { d["legal_versions"]["terms"] = 3; }, "reply" },
            { "minor units with a fraction", [](Json &d) { d["plans"][0]["price"]["minor_units"] = 5.0; }, "reply" },
            { "negative minor units", [](Json &d) { d["plans"][0]["price"]["minor_units"] = -1; }, "reply" },
            { "minor units past 2^53", [](Json &d) { d["plans"][0]["price"]["minor_units"] = 9007199254740992LL; },
                "outside safe range" },
            { "currency in small letters", [](Json &d) { d["plans"][0]["price"]["currency"] = "cny"; },
                "must be ISO-style code" },
        },
        [](const Json &d) { (void)PurchaseCatalog::decode(d); });
}

TEST(PurchaseQuoteTest, ReadsEligibilityAndTheBoundLegalVersions)
{
    // legal_versions may be empty but not absent, as the row without it shows, and a null price is
    // the same as none.
    const Json valid { { "quote_id", "q1" }, { "expires_at", "2024-05-01T08:15:00+08:00" }, { "product_id", "membership_year" },
        { "channel", "apple_iap" }, { "catalog_revision", "cat-1" }, { "mode", "paid" }, { "allowed", false },
        { "legal_versions", Json::object() }, { "price", nullptr } };
    const PurchaseQuote quote = PurchaseQuote::decode(valid);
    // The reply does not mention eligibility, and that must read as unknown and not as a refusal.
    EXPECT_EQ(quote.trialEligibility, TrialEligibility::unknown);
    // 08:15 at +08:00 is 00:15 in UTC.
    EXPECT_EQ(quote.expiresAt, *Instant::parseIso(QStringLiteral("2024-05-01T00:15:00Z"))) << "held in UTC";
    EXPECT_FALSE(quote.price);
    expectOutcomes(valid,
        {
            { "eligible", [](Json &d) { d["trial_eligibility"] = "eligible"; }, "" },
            { "no legal versions", [](Json &d) { d.erase("legal_versions"); }, "reply" },
            { "unknown mode", [](Json &d) { d["mode"] = "gift"; }, "reply" },
            { "expiry without zone", [](Json &d) { d["expires_at"] = "2024-05-01T08:15:00"; }, "reply" },
        },
        [](const Json &d) { (void)PurchaseQuote::decode(d); });
}

// An order not yet paid: unverified, nothing delivered or refunded, and no amount, which is
// allowed until the payment is verified. Created at 08:00 +08:00, or 00:00 UTC, it is five minutes
// old at the server time.
Json validOrder()
{
    return Json { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "wechat_app" },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T08:00:00+08:00" }, { "server_time", "2024-05-01T00:05:00Z" },
        { "source_state", "none" }, { "stage", "ready_to_launch" }, { "can_continue", true } };
}

TEST(MembershipPurchaseOrderTest, RejectsWhatContradictsItsFacts)
{
    const MembershipPurchaseOrder order = MembershipPurchaseOrder::decode(validOrder());
    EXPECT_EQ(order.createdAt, *Instant::parseIso(QStringLiteral("2024-05-01T00:00:00Z")));
    EXPECT_EQ(order.purchaseState(), MembershipOrderState::awaitingPayment);
    EXPECT_EQ(order.progress(), OrderProgress::awaitingPayment);
    EXPECT_FALSE(order.terminal());
    // This flag and the confirmation versions are absent from the reply and take their empty
    // values.
    EXPECT_FALSE(order.canReconcile);
    EXPECT_TRUE(order.confirmationLegalVersions.isEmpty());

    // Turns the base into a valid verified trial: Apple channel, trial kind and an amount of zero.
    // It is used both as an accepted row and as the start of two broken ones.
    const auto trial = [](Json &d) {
        d["channel"] = "apple_iap";
        d["kind"] = "free_trial";
        d["verification"] = "verified";
        d["amount"] = Json { { "minor_units", 0 }, { "currency", "CNY" } };
    };
    // Spelling, type and zone mistakes are reply errors; facts that are readable but cannot be
    // true together get their own message. The expiry is demanded for the fixed window policy
    // alone, so another policy, or none as in the base, passes without it. can_reconcile is
    // lenient: text in place of a flag does not fail the order.
    expectOutcomes(validOrder(),
        {
            { "verification in capitals", [](Json &d) { d["verification"] = "VERIFIED"; }, "reply" },
            { "verification as a number", [](Json &d) { d["verification"] = 3; }, "reply" },
            { "delivery in camel case", [](Json &d) { d["delivery"] = "notStarted"; }, "reply" },
            { "created without zone", [](Json &d) { d["created_at"] = "2024-05-01T08:00:00"; }, "reply" },
            { "unverified paid order of zero",
                [](Json &d) { d["amount"] = Json { { "minor_units", 0 }, { "currency", "CNY" } }; },
                "Zero amount requires an explicitly verified trial" },
            { "verified trial on wechat",
                [&](Json &d) {
                    // trial(d) must run first, since it sets the channel to apple_iap and would
                    // undo the next line.
                    trial(d);
                    d["channel"] = "wechat_app";
                },
                "A free trial is only defined for Apple IAP" },
            { "verified trial on the App Store", trial, "" },
            { "unverified but delivered", [](Json &d) { d["delivery"] = "delivered"; }, "Delivery/refund requires verified evidence" },
            { "verified without amount", [](Json &d) { d["verification"] = "verified"; }, "Verified amount must match the order kind" },
            { "refunded trial",
                [&](Json &d) {
                    // The trial is valid up to here, so the refund is what gets it refused: with
                    // an amount of zero there is no money to give back.
                    trial(d);
                    d["refund"] = "refunded";
                },
                "A monetary refund requires a paid order" },
            { "fixed window without expiry", [](Json &d) { d["intent_policy"] = "fixed_window_15m_v1"; }, "reply" },
            { "other policy without expiry", [](Json &d) { d["intent_policy"] = "open_v1"; }, "" },
            { "reconcile as text is not an error", [](Json &d) { d["can_reconcile"] = "yes"; }, "" },
        },
        [](const Json &d) { (void)MembershipPurchaseOrder::decode(d); });
}

// State, progress and terminal are derived from verification, delivery and refund together. None
// of them can be worked out from one of the others, which is why a row states all three.
TEST(MembershipPurchaseOrderTest, DerivesStateAndProgressFromTheFacts)
{
    struct Case {
        const char *name;
        const char *verification;
        const char *delivery;
        const char *refund;
        MembershipOrderState state;
        OrderProgress progress;
        bool terminal;
    };
    // Revoked keeps the state succeeded and shows only in the progress, whereas a partial refund
    // changes neither. Quarantined is terminal although its state still says processing, so
    // terminal() cannot be replaced by a test on the state. Unknown and pending share
    // paymentUncertain but differ in progress, and neither is terminal.
    const std::vector<Case> cases = {
        { "delivered", "verified", "delivered", "none", MembershipOrderState::succeeded, OrderProgress::delivered, true },
        { "partly refunded", "verified", "delivered", "partial", MembershipOrderState::succeeded, OrderProgress::delivered, true },
        { "paid, delivering", "verified", "retrying", "none", MembershipOrderState::entitlementProcessing,
            OrderProgress::paidPendingDelivery, false },
        { "revoked", "verified", "delivered", "revoked", MembershipOrderState::succeeded, OrderProgress::revoked, true },
        { "quarantined", "verified", "quarantined", "none", MembershipOrderState::entitlementProcessing,
            OrderProgress::quarantined, true },
        { "closed unpaid", "closed", "not_started", "none", MembershipOrderState::closedUnpaid, OrderProgress::stopped, true },
        { "unknown", "unknown", "not_started", "none", MembershipOrderState::paymentUncertain, OrderProgress::paymentUnknown, false },
        { "pending", "pending", "not_started", "none", MembershipOrderState::paymentUncertain, OrderProgress::awaitingPayment, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = validOrder();
        data["verification"] = c.verification;
        data["delivery"] = c.delivery;
        data["refund"] = c.refund;
        // Wrapped in std::string to compare the text; == on two const char pointers would compare
        // addresses. The amount is added because a verified paid order is refused without one.
        if (std::string(c.verification) == "verified")
            data["amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
        const MembershipPurchaseOrder order = MembershipPurchaseOrder::decode(data);
        EXPECT_EQ(order.purchaseState(), c.state);
        EXPECT_EQ(order.progress(), c.progress);
        EXPECT_EQ(order.terminal(), c.terminal);
    }
}

TEST(MembershipOrdersPageTest, NeedsACursorWhenMoreFollow)
{
    // A cursor beside has_more false is accepted, so callers must go by has_more and not by
    // whether a cursor is present.
    const Json valid { { "items", Json::array({ validOrder() }) }, { "has_more", false }, { "next_cursor", "c2" } };
    EXPECT_EQ(MembershipOrdersPage::decode(valid).items.size(), 1);
    expectOutcomes(valid,
        {
            { "more without cursor",
                [](Json &d) {
                    // The cursor is removed as well, because the base has one and has_more alone
                    // would leave a valid page.
                    d["has_more"] = true;
                    d.erase("next_cursor");
                },
                "reply" },
            { "one bad item", [](Json &d) { d["items"][0]["kind"] = "gift"; }, "reply" },
        },
        [](const Json &d) { (void)MembershipOrdersPage::decode(d); });
}

// The six counts are plain ints in a row, so mind their order: received, processed, then the four
// outcomes. To decode, the four must sum to processed, and processed may not exceed received.
Json restoreResult(const char *state, bool complete, int received, int processed, int active, int expired, int conflict, int error)
{
    return Json { { "operation_id", "r-1" }, { "state", state }, { "system_complete", complete },
        { "received_count", received }, { "processed_count", processed }, { "active_count", active },
        { "expired_count", expired }, { "conflict_count", conflict }, { "error_count", error } };
}

TEST(PurchaseOperationTest, ReadsTheResultOnlyForItsKind)
{
    const Json launch { { "operation_id", "op" }, { "intent_id", "i" }, { "order_id", "o" }, { "attempt_id", "a" },
        { "authorization", "auth" }, { "expires_at", "2024-05-01T00:00:00Z" }, { "confirmation_revision", "c" } };
    // The resource id "o-9" differs from the order id "o" inside the launch on purpose, so the
    // check on orderId shows which one was taken.
    Json operation { { "state", "succeeded" }, { "operation_id", "op" }, { "kind", "prepare_launch" },
        { "resource_id", "o-9" }, { "result", launch } };
    const PurchaseOperation decoded = PurchaseOperation::decode(operation);
    // Guards the -> below, which must not be used on an empty authorization.
    ASSERT_TRUE(decoded.launchAuthorization);
    EXPECT_EQ(decoded.launchAuthorization->attemptId, QStringLiteral("a"));
    EXPECT_EQ(decoded.orderId, QStringLiteral("o-9")) << "the resource id stands in for the order id";

    // The kind decides how the result is read. A launch may come without one, but if it is there
    // it must be complete. For create_intent it is not looked at, so even a bare 5 passes. For
    // restore_apple it has to obey the rules of a restore result.
    expectOutcomes(operation,
        {
            { "launch without attempt", [](Json &d) { d["result"].erase("attempt_id"); }, "reply" },
            { "launch without result", [](Json &d) { d.erase("result"); }, "" },
            { "unknown state", [](Json &d) { d["state"] = "done"; }, "reply" },
            { "other kind ignores the result", [](Json &d) { d["kind"] = "create_intent"; d["result"] = 5; }, "" },
            { "restore counts over the received",
                [](Json &d) {
                    // The outcomes sum to 3 as they should, so the failure comes from 3 processed
                    // out of 2 received.
                    d["kind"] = "restore_apple";
                    d["result"] = restoreResult("succeeded", true, 2, 3, 3, 0, 0, 0);
                },
                "reply" },
            { "restore outcome counts not adding up",
                [](Json &d) {
                    // The reverse: 3 of 3 processed, but one outcome in all, so two purchases are
                    // unaccounted for.
                    d["kind"] = "restore_apple";
                    d["result"] = restoreResult("succeeded", true, 3, 3, 1, 0, 0, 0);
                },
                "reply" },
        },
        [](const Json &d) { (void)PurchaseOperation::decode(d); });
}

TEST(MembershipRestoreResultTest, TellsTheOutcomeFromTheCounts)
{
    struct Case {
        const char *name;
        Json result;
        RestoreOutcome outcome;
    };
    // The rows show the order of precedence. The state comes first: a failed one wins even over an
    // active purchase. Then come the signs of unfinished work, such as 2 of 3 processed. After
    // that the counts decide: errors or conflicts beside an active purchase give partial, but
    // alone they give failed or conflict. Active beside expired is still restored, and all zeros
    // mean there was nothing to restore.
    const std::vector<Case> cases = {
        { "failed state", restoreResult("failed", true, 1, 1, 1, 0, 0, 0), RestoreOutcome::failed },
        { "still processing", restoreResult("processing", true, 1, 1, 1, 0, 0, 0), RestoreOutcome::processing },
        { "system incomplete", restoreResult("succeeded", false, 1, 1, 1, 0, 0, 0), RestoreOutcome::processing },
        { "not all processed", restoreResult("succeeded", true, 3, 2, 2, 0, 0, 0), RestoreOutcome::processing },
        { "some errors", restoreResult("succeeded", true, 3, 3, 1, 0, 0, 2), RestoreOutcome::partial },
        { "all errors", restoreResult("succeeded", true, 2, 2, 0, 0, 0, 2), RestoreOutcome::failed },
        { "only conflicts", restoreResult("succeeded", true, 1, 1, 0, 0, 1, 0), RestoreOutcome::conflict },
        { "conflict beside active", restoreResult("succeeded", true, 2, 2, 1, 0, 1, 0), RestoreOutcome::partial },
        { "active beside expired", restoreResult("succeeded", true, 2, 2, 1, 1, 0, 0), RestoreOutcome::restored },
        { "only expired", restoreResult("succeeded", true, 1, 1, 0, 1, 0, 0), RestoreOutcome::expired },
        { "nothing", restoreResult("succeeded", true, 0, 0, 0, 0, 0, 0), RestoreOutcome::noPurchases },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MembershipRestoreResult::decode(c.result).outcome(), c.outcome);
    }
}

TEST(MembershipIntervalTest, AnEmptyIntervalInAStatusReplyIsTheReplyError)
{
    // The future interval starts and ends on 1 June at midnight. The member is inactive without a
    // current interval, and June lies after the server time, so the zero length is the one rule
    // broken.
    const Json status { { "entitlement_revision", "r" }, { "server_time", "2024-05-01T00:00:00Z" }, { "active_now", false },
        { "purchase_eligible", false }, { "future_intervals",
            Json::array({ Json { { "start", "2024-06-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } } }) },
        { "sources", Json::array() } };
    // The broken interval must surface as the reply error, not as an argument error, because the
    // bad value came from the server and not from the caller.
    EXPECT_EQ(purchaseDecodeOutcome([&] { (void)MembershipStatus::decode(status, std::nullopt); }),
        QStringLiteral("reply"));
}

} // namespace
