/*
 * Follows a purchase launch through the adapter: the authorization is checked, observation starts,
 * the store product is read and compared, the server hears of the begin, the native purchase runs
 * and its transaction is delivered. Without the window the delivery names the intent. Under the
 * window it does not; instead a link between transaction and attempt is journalled, sent, and
 * removed once the server confirms it. A link that fails stays in the journal for the next
 * recovery, so the association flags can still change after the launch has returned.
 */
#include "services/payment/apple_purchase_channel_adapter.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/apple_channel_fixture.h"
#include "platform/channels/platform_channel_error.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::AppleChannelFixture;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::StoreKitAnswer;
using testsupport::failureOf;
using testsupport::runTask;
using testsupport::runUntilSettled;

// Has to agree with the intent id that authorization() fills in, since the tests look up recorded
// requests by this path.
const QString kAppleLinksPath = QStringLiteral("/api/v1/payments/apple/v3/windowed/intents/in-1/transaction-links");

// Agrees with the default launchStoreProductMap(): 3000 minor units against "30.00". A launch
// therefore passes the price check unless a test changes one side.
Json appleLaunchTerms()
{
    return Json { { "product_id", AppleChannelFixture::kMonthly }, { "app_account_token", "token-1" },
        { "price", { { "currency", "CNY" }, { "minor_units", 3000 } } } };
}

// The store states its price as decimal text while the terms count minor units. "30.00" equals
// 3000; "30.01" equals 3001 and is refused for a difference of one unit.
Json launchStoreProductMap(const char *price = "30.00")
{
    return Json { { "product_id", AppleChannelFixture::kMonthly }, { "storefront_id", "143465" }, { "storefront_country", "CHN" },
        { "currency", "CNY" }, { "price", price }, { "has_introductory_offer", false } };
}

// Scripts a native side and a server with which a whole launch succeeds, so a test needs to
// override just the step it wants to fail. For the link request linkFailure takes precedence over
// linkAnswer, and linkAnswer over the echoed link.
struct AppleLaunchFixture : AppleChannelFixture {
    Json linkAnswer; // null: the link echoed back, linked
    std::optional<FakeResponse> linkFailure;
    // The raw journal value at the moment the last link request arrived. Unset means that no such
    // request came, or that nothing was stored by then.
    std::optional<QString> linksStoredWhenLinked;

    AppleLaunchFixture()
    {
        host.script(QStringLiteral("products"), StoreKitAnswer::success(Json::array({ launchStoreProductMap() })));
        // A purchase answer is the transaction's own map with a status added; "verified" leads on
        // to the delivery, while "pending" and "cancelled" end the launch.
        Json verified = transactionMap(storeTransaction());
        verified["status"] = "verified";
        host.script(QStringLiteral("purchase"), StoreKitAnswer::success(verified));
        // This prefix does not match the windowed paths, where "windowed/" comes before
        // "intents/", so the two handlers never compete for a request.
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/payments/apple/v3/intents/"),
            testsupport::always(FakeResponse::envelope(nullptr)));
        // The handler reads the fixture's fields when a request arrives, so a test may change them
        // between calls. It holds this, so the fixture must not be copied or moved away.
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/payments/apple/v3/windowed/intents/"),
            [this](const RecordedRequest &request) {
                // The begin and attempt-outcomes calls share the windowed prefix and just need a
                // successful empty answer.
                if (!request.path.endsWith(u"/transaction-links"))
                    return FakeResponse::envelope(nullptr);
                // Taken before an answer is chosen, so the journal is recorded for failing links
                // too.
                linksStoredWhenLinked = store->value(purchaseTransactionLinkStorageKey(scope));
                if (linkFailure)
                    return *linkFailure;
                if (!linkAnswer.is_null())
                    return FakeResponse::envelope(linkAnswer);
                // The operation, attempt and transaction ids come back as sent. Intent and order
                // are fixed, so the echo confirms only launches made with in-1 and o-1.
                Json echoed = *request.json;
                echoed["state"] = "linked";
                echoed["intent_id"] = "in-1";
                echoed["order_id"] = "o-1";
                return FakeResponse::envelope(echoed);
            });
    }

    // The terms travel as JSON text inside the authorization, which is why a test can also replace
    // them with text that does not parse. The expiry is measured on the fixture's clock, not on
    // real time.
    PurchaseLaunchAuthorization authorization(bool windowed, const Json &terms = appleLaunchTerms()) const
    {
        PurchaseLaunchAuthorization launch { QStringLiteral("lop-1"), QStringLiteral("in-1"), QStringLiteral("o-1"),
            QStringLiteral("a-1"), QString::fromStdString(terms.dump()), clock.now() + 15min, QStringLiteral("rev-1"), std::nullopt };
        // The policy is the single difference between the two kinds of launch; it selects the
        // windowed endpoints and the separate link.
        if (windowed)
            launch.intentPolicy = QString::fromLatin1(kFixedWindowIntentPolicy);
        return launch;
    }

    // The block code the launch fails with, or "" when it succeeds.
    QString blockOf(const PurchaseLaunchAuthorization &launch, std::function<bool()> confirmation = {})
    {
        try {
            runTask(adapter->launchWithConfirmation(launch, std::move(confirmation)));
        } catch (const ClientError &error) {
            // A ClientError without a block code is thrown on, and exceptions of other types are
            // not caught at all, so an unexpected failure cannot pass for the empty string that
            // means success.
            if (const std::optional<QString> blocked = applePurchaseBlockCode(error))
                return *blocked;
            throw;
        }
        return QString();
    }

    [[nodiscard]] QList<PurchaseTransactionLink> storedLinks() { return runTask(links->read(scope)); }
};

TEST(ApplePurchaseLaunchTest, AnUnusableAuthorizationIsRefusedBeforeAnyNativeCall)
{
    Json badEnvironment = appleLaunchTerms();
    badEnvironment["environment"] = "staging";
    Json blankToken = appleLaunchTerms();
    blankToken["app_account_token"] = " ";
    Json noProduct = appleLaunchTerms();
    noProduct.erase("product_id");
    // The rows with bad terms use 900 seconds, the same 15 minutes authorization() grants, so the
    // expiry cannot be what gets them refused.
    const struct {
        const char *name;
        Json terms;
        // Added to the fixture's current time. With 0s the expiry equals now, and that already
        // counts as expired.
        std::chrono::seconds expiresIn;
    } cases[] = {
        { "expiring now", appleLaunchTerms(), 0s },
        { "expired", appleLaunchTerms(), -1s },
        { "unknown environment", badEnvironment, 900s },
        { "blank token", blankToken, 900s },
        { "no product", noProduct, 900s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppleLaunchFixture f;
        PurchaseLaunchAuthorization launch = f.authorization(false, c.terms);
        launch.expiresAt = f.clock.now() + c.expiresIn;
        EXPECT_EQ(f.blockOf(launch), QStringLiteral("apple_quote_invalid"));
        EXPECT_TRUE(f.host.calls().isEmpty());
        // A request could still be queued when the launch fails, so the loop is run empty before
        // the server's record is checked.
        runUntilSettled();
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
    AppleLaunchFixture notJson;
    PurchaseLaunchAuthorization launch = notJson.authorization(false);
    // Text that is not JSON gives the same block as terms with a bad field; no parse error reaches
    // the caller.
    launch.authorization = QStringLiteral("{");
    EXPECT_EQ(notJson.blockOf(launch), QStringLiteral("apple_quote_invalid"));
}

TEST(ApplePurchaseLaunchTest, TheEnvironmentIsExpectedOnlyWhenTheAuthorizationNamesOne)
{
    // A null environment counts as none: the key is left out of the purchase arguments and not
    // passed on as null.
    for (const Json &environment : { Json(nullptr), Json("sandbox") }) {
        SCOPED_TRACE(environment.dump());
        AppleLaunchFixture f;
        Json terms = appleLaunchTerms();
        terms["environment"] = environment;
        EXPECT_EQ(f.blockOf(f.authorization(false, terms)), QString());
        // Relies on the purchase being the last native call. With finishAllowed set a finish could
        // follow, and the checks below would read the wrong arguments.
        const Json purchase = f.host.calls().last().arguments;
        EXPECT_EQ(purchase.contains("expected_environment"), !environment.is_null());
        if (!environment.is_null()) {
            EXPECT_EQ(purchase.at("expected_environment"), "sandbox");
        }
        // The terms contain no storefront, so this id must come from the product read; the native
        // purchase is thereby tied to the storefront whose price was compared.
        EXPECT_EQ(purchase.at("expected_storefront_id"), "143465");
        EXPECT_EQ(purchase.at("expected_price_minor_units"), 3000);
    }
}

TEST(ApplePurchaseLaunchTest, EachStepBeforeThePurchaseRefusesWithItsBlock)
{
    {
        AppleLaunchFixture f;
        // True until the products call has been made, then false. The launch must therefore ask
        // again after the read, and not rely on an earlier yes.
        const auto confirmed = [&f] { return f.host.callsOf(QStringLiteral("products")) == 0; };
        EXPECT_EQ(f.blockOf(f.authorization(false), confirmed), QStringLiteral("apple_purchase_not_started"))
            << "the confirmation was withdrawn after the product read";
        runUntilSettled();
        EXPECT_TRUE(f.server.requests().isEmpty()) << "no begin call";
    }
    {
        AppleLaunchFixture f;
        // Replaces the fixture's successful begin. When the server does not accept the begin, the
        // native purchase must not run, or money could be taken for an attempt it has not
        // accepted.
        f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/payments/apple/v3/intents/"),
            testsupport::always(FakeResponse::json(500, Json { { "code", 50000 }, { "message", "down" } })));
        EXPECT_EQ(f.blockOf(f.authorization(false)), QStringLiteral("apple_purchase_not_started"));
        EXPECT_EQ(f.host.callsOf(QStringLiteral("purchase")), 0);
    }
    {
        AppleLaunchFixture f;
        // No start() came before this, so the launch sets up the observation itself, and it does
        // so ahead of the product read.
        f.host.script(QStringLiteral("observe"), StoreKitAnswer::error(QStringLiteral("observer_unavailable")));
        EXPECT_EQ(f.blockOf(f.authorization(false)), QStringLiteral("apple_purchase_not_started"));
        EXPECT_EQ(f.host.callsOf(QStringLiteral("products")), 0);
    }
    // A native code that is itself a known block passes through; other errors, a missing native
    // side and a reply of the wrong shape all become apple_product_unavailable. The last row reads
    // well but costs 3001 against 3000.
    const struct {
        const char *name;
        StoreKitAnswer products;
        const char *code;
    } productReads[] = {
        { "a known native block", StoreKitAnswer::error(QStringLiteral("apple_storefront_changed")), "apple_storefront_changed" },
        { "another native error", StoreKitAnswer::error(QStringLiteral("network")), "apple_product_unavailable" },
        { "no native side", StoreKitAnswer::noHandler(), "apple_product_unavailable" },
        { "a malformed reply", StoreKitAnswer::success(Json::object()), "apple_product_unavailable" },
        { "another price", StoreKitAnswer::success(Json::array({ launchStoreProductMap("30.01") })), "apple_price_mismatch" },
    };
    for (const auto &c : productReads) {
        SCOPED_TRACE(c.name);
        AppleLaunchFixture f;
        f.host.script(QStringLiteral("products"), c.products);
        EXPECT_EQ(f.blockOf(f.authorization(false)), QString::fromLatin1(c.code));
        EXPECT_EQ(f.host.callsOf(QStringLiteral("purchase")), 0);
    }
    {
        AppleLaunchFixture f;
        f.live = false;
        EXPECT_EQ(f.blockOf(f.authorization(false)), QStringLiteral("apple_purchase_not_started"));
        EXPECT_TRUE(f.host.calls().isEmpty());
    }
}

TEST(ApplePurchaseLaunchTest, TheStoresAnswerBecomesABlockOrAPendingPurchase)
{
    // A cancellation can arrive as a native error or as a status in a successful answer, and both
    // have to give the same block.
    const struct {
        const char *name;
        StoreKitAnswer purchase;
        const char *code;
    } answers[] = {
        { "cancelled natively", StoreKitAnswer::error(QStringLiteral("purchase_cancelled")), "apple_purchase_cancelled" },
        { "cancelled status", StoreKitAnswer::success(Json { { "status", "cancelled" } }), "apple_purchase_cancelled" },
        { "a native block", StoreKitAnswer::error(QStringLiteral("apple_price_mismatch")), "apple_price_mismatch" },
    };
    for (const auto &c : answers) {
        SCOPED_TRACE(c.name);
        AppleLaunchFixture f;
        f.host.script(QStringLiteral("purchase"), c.purchase);
        EXPECT_EQ(f.blockOf(f.authorization(true)), QString::fromLatin1(c.code));
    }
    AppleLaunchFixture f;
    f.host.script(QStringLiteral("purchase"), StoreKitAnswer::success(Json { { "status", "pending" } }));
    // Pending is a payment failure of its own and not a block, so failureOf is used here in place
    // of blockOf.
    EXPECT_TRUE(isPaymentFailure(failureOf<ClientError>(f.adapter->launchWithConfirmation(f.authorization(true), {})), PaymentFailure::pending));
    EXPECT_FALSE(f.store->value(purchaseTransactionLinkStorageKey(f.scope))) << "a pending purchase leaves no link";
    runUntilSettled();
    EXPECT_EQ(f.deliveries(), 0);
    // No transaction exists yet, so there is nothing to send and no observed purchase to announce.
    EXPECT_TRUE(f.observed.isEmpty());

    AppleLaunchFixture other;
    other.host.script(QStringLiteral("purchase"), StoreKitAnswer::error(QStringLiteral("store_failure")));
    // The product read turns an unknown code into apple_product_unavailable, but here the purchase
    // has already been asked for, so the caller gets the store's own error.
    EXPECT_EQ(failureOf<PlatformChannelError>(other.adapter->launch(other.authorization(false))).code(), QStringLiteral("store_failure"))
        << "an unknown native error passes on unchanged";
}

TEST(ApplePurchaseLaunchTest, WithoutTheWindowTheLaunchedTransactionIsDeliveredWithItsIntent)
{
    AppleLaunchFixture f;
    EXPECT_EQ(f.blockOf(f.authorization(false)), QString());
    const QList<RecordedRequest> begins = f.requestsTo(QStringLiteral("/api/v1/payments/apple/v3/intents/in-1/begin"));
    ASSERT_EQ(begins.size(), 1);
    EXPECT_EQ(begins.first().json->dump(), R"({"attempt_id":"a-1"})");
    EXPECT_EQ(begins.first().header("X-Apple-App-Transaction"), "statement.e30.sig");
    const QList<RecordedRequest> sent = f.requestsTo(QString::fromLatin1(AppleChannelFixture::kDelivery));
    ASSERT_EQ(sent.size(), 1);
    // The text comparison also pins the key order, with intent_id after the signed transaction.
    EXPECT_EQ(sent.first().json->dump(),
        R"({"signed_transaction":"t-1|com.pelvorix.cobo.membership.monthly|1","intent_id":"in-1"})");
    ASSERT_EQ(f.observed.size(), 1);
    EXPECT_EQ(f.observed.first().orderId, QStringLiteral("o-1"));
    EXPECT_EQ(f.observed.first().scope, f.scope);
    EXPECT_TRUE(f.requestsTo(kAppleLinksPath).isEmpty());
    EXPECT_FALSE(f.store->value(purchaseTransactionLinkStorageKey(f.scope)));
    EXPECT_FALSE(f.adapter->associationUnconfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));

    // The native side offers the same t-1 again. No finish is being held for it here, so it is
    // sent a second time and the count becomes two.
    f.scriptUnfinished({ AppleChannelFixture::storeTransaction() });
    runTask(f.adapter->recover());
    const QList<RecordedRequest> recovered = f.requestsTo(QString::fromLatin1(AppleChannelFixture::kDelivery));
    ASSERT_EQ(recovered.size(), 2);
    // The intent belongs to the launch's own delivery; a recovery knows just the transaction.
    EXPECT_FALSE(recovered.last().json->contains("intent_id")) << "the recovered transaction goes without the intent";
}

TEST(ApplePurchaseLaunchTest, UnderTheWindowTheLinkIsJournalledThenConfirmedAndRemoved)
{
    AppleLaunchFixture f;
    EXPECT_EQ(f.blockOf(f.authorization(true)), QString());
    EXPECT_EQ(f.requestsTo(QStringLiteral("/api/v1/payments/apple/v3/windowed/intents/in-1/begin")).size(), 1);
    // Under the window the intent stays out of the delivery, because the link request further down
    // makes that connection.
    EXPECT_FALSE(f.requestsTo(QString::fromLatin1(AppleChannelFixture::kDelivery)).first().json->contains("intent_id"));
    const QList<RecordedRequest> linked = f.requestsTo(kAppleLinksPath);
    ASSERT_EQ(linked.size(), 1);
    EXPECT_EQ(linked.first().json->dump(), R"({"operation_id":"link-op-1","attempt_id":"a-1","transaction_id":"t-1"})");
    // The operation id doubles as the idempotency key, so a repeated send can be recognised as the
    // same operation.
    EXPECT_EQ(linked.first().header("Idempotency-Key"), "link-op-1");
    ASSERT_TRUE(f.linksStoredWhenLinked);
    // The order matters: if the app ended between the two steps, a link sent but not stored could
    // not be sent again by a recovery.
    EXPECT_TRUE(f.linksStoredWhenLinked->contains(u"link-op-1")) << "the link is journalled before the server hears of it";
    EXPECT_TRUE(f.storedLinks().isEmpty()) << "and removed once the server confirmed it";
    EXPECT_TRUE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_FALSE(f.adapter->associationUnconfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_FALSE(f.adapter->associationRejectedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_EQ(f.observed.size(), 1);

    // The confirmation itself has not changed; the answer turns false because the session is no
    // longer current.
    f.live = false;
    EXPECT_FALSE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1"))) << "only while current";
}

TEST(ApplePurchaseLaunchTest, AJournalledLinkOfAnotherAttemptIsAMismatch)
{
    AppleLaunchFixture f;
    // Same intent, order and transaction as the launch below, but attempt a-0 where the launch has
    // a-1. That one field makes it a conflict.
    PurchaseTransactionLink earlier { f.scope, QStringLiteral("link-op-0"), QStringLiteral("in-1"), QStringLiteral("a-0"),
        QStringLiteral("o-1"), QStringLiteral("t-1"), QString::fromLatin1(AppleChannelFixture::kMonthly) };
    runTask(f.links->write(earlier));
    // The store purchase has gone through, so the conflict over its link does not turn the launch
    // into a failure.
    EXPECT_EQ(f.blockOf(f.authorization(true)), QString());
    EXPECT_TRUE(f.requestsTo(kAppleLinksPath).isEmpty()) << "no association call";
    // A mismatch sets both flags: the association is unconfirmed, and it is also known to be
    // refused.
    EXPECT_TRUE(f.adapter->associationUnconfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_TRUE(f.adapter->associationRejectedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_FALSE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    ASSERT_EQ(f.storedLinks().size(), 1);
    EXPECT_TRUE(f.storedLinks().first().matches(earlier)) << "the stored link is kept as it was";
}

TEST(ApplePurchaseLaunchTest, TheServersAnswerToALinkDecidesItsOutcome)
{
    // Every id fits the launch, so the state alone keeps this answer from confirming the link.
    Json notLinked { { "state", "pending" }, { "operation_id", "link-op-1" }, { "intent_id", "in-1" }, { "attempt_id", "a-1" },
        { "transaction_id", "t-1" }, { "order_id", "o-1" } };
    // The reverse case: the state is "linked" but the order is o-2 where the launch has o-1. A
    // linked state is not enough when an id differs.
    Json otherOrder = notLinked;
    otherOrder["state"] = "linked";
    otherOrder["order_id"] = "o-2";
    const struct {
        const char *name;
        Json answer;
        std::optional<FakeResponse> failure;
        // Tells a refusal from an open outcome. A 400, a 409 or an answer that does not fit the
        // link counts as rejected; a 500 says nothing about the link and leaves it merely
        // unconfirmed.
        bool rejected;
    } cases[] = {
        { "not linked", notLinked, std::nullopt, true },
        { "another order", otherOrder, std::nullopt, true },
        { "data not an object", Json::array(), std::nullopt, true },
        { "conflict", nullptr, FakeResponse::json(409, Json { { "code", 40900 }, { "message", "冲突" } }), true },
        { "bad request", nullptr, FakeResponse::json(400, Json { { "code", 40000 }, { "message", "错误" } }), true },
        { "server error", nullptr, FakeResponse::json(500, Json { { "code", 50000 }, { "message", "down" } }), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppleLaunchFixture f;
        f.linkAnswer = c.answer;
        f.linkFailure = c.failure;
        EXPECT_EQ(f.blockOf(f.authorization(true)), QString()) << "a failed association does not fail the launch";
        EXPECT_EQ(f.adapter->associationRejectedFor(QStringLiteral("a-1"), QStringLiteral("in-1")), c.rejected);
        // Holds for all rows, rejected or not; the rejected flag adds to this one and does not
        // replace it.
        EXPECT_TRUE(f.adapter->associationUnconfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
        EXPECT_FALSE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
        EXPECT_EQ(f.storedLinks().size(), 1) << "the link stays journalled";

        // The next recovery associates the journalled link again.
        f.linkAnswer = nullptr;
        // With both overrides cleared the server is back to echoing the link as linked.
        f.linkFailure.reset();
        runTask(f.adapter->recover());
        // One request came from the launch and one from the recovery.
        EXPECT_EQ(f.requestsTo(kAppleLinksPath).size(), 2);
        // The second send takes its operation id from the journal. A new id would look like a
        // different operation to the server.
        EXPECT_EQ(f.requestsTo(kAppleLinksPath).last().header("Idempotency-Key"), "link-op-1");
        EXPECT_TRUE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
        // A rejection is not final: a later confirmation clears it and removes the journal entry.
        EXPECT_FALSE(f.adapter->associationRejectedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
        EXPECT_TRUE(f.storedLinks().isEmpty());
    }
}

TEST(ApplePurchaseLaunchTest, ALinkJournalledBeforeARestartIsAssociatedByTheFirstRecovery)
{
    AppleLaunchFixture f;
    // A journal entry with no launch in this adapter gives the state after a restart, when nothing
    // but the stored link is left.
    runTask(f.links->write(PurchaseTransactionLink { f.scope, QStringLiteral("link-op-7"), QStringLiteral("in-1"),
        QStringLiteral("a-1"), QStringLiteral("o-1"), QStringLiteral("t-1"), QString::fromLatin1(AppleChannelFixture::kMonthly) }));
    // The start's own recovery works through the journal before the task ends, so the checks need
    // no extra waiting.
    runTask(f.adapter->start());
    ASSERT_EQ(f.requestsTo(kAppleLinksPath).size(), 1);
    EXPECT_EQ(f.requestsTo(kAppleLinksPath).first().header("Idempotency-Key"), "link-op-7");
    // The flag is answered for an attempt this adapter never launched; attempt and intent come
    // from the stored link.
    EXPECT_TRUE(f.adapter->deliveryConfirmedFor(QStringLiteral("a-1"), QStringLiteral("in-1")));
    EXPECT_TRUE(f.storedLinks().isEmpty());
}

TEST(ApplePurchaseLaunchTest, AnEventForATransactionWhoseFinishIsPendingAsksForOneReadAndNoSend)
{
    AppleLaunchFixture f;
    f.finishAllowed = true;
    // Keeps t-1 acknowledged by the server but not yet finished in the store, the state in which
    // both events below arrive.
    f.host.hold(QStringLiteral("finish"));
    EXPECT_EQ(f.blockOf(f.authorization(false)), QString());
    ASSERT_EQ(f.host.heldCount(QStringLiteral("finish")), 1);
    // The launch asks for no status read of its own, so the one counted below is due to the event.
    EXPECT_EQ(f.transactionCallbacks, 0);

    f.reportTransaction(AppleChannelFixture::storeTransaction());
    ASSERT_TRUE(testsupport::reached([&] { return f.transactionCallbacks == 1; }));
    // The same event once more, while the finish is still held; neither a read nor a delivery may
    // come of it.
    f.reportTransaction(AppleChannelFixture::storeTransaction());
    runUntilSettled();
    EXPECT_EQ(f.transactionCallbacks, 1) << "one read for one held acknowledgement";
    EXPECT_EQ(f.deliveries(), 1) << "nothing is sent again";
    f.host.settle(QStringLiteral("finish"), StoreKitAnswer::success(nullptr));
}

TEST(ApplePurchaseLaunchTest, TheCancellationCallsNeedACurrentChannelAndAKnownOutcome)
{
    AppleLaunchFixture f;
    // "expired" is not an outcome the call accepts. It is refused locally, before a request is
    // built.
    EXPECT_EQ(failureOf<ClientError>(f.adapter->recordWindowedAttemptOutcome(
                  QStringLiteral("a-1"), QStringLiteral("in-1"), QStringLiteral("expired")))
                  .message(),
        QStringLiteral("Invalid attempt outcome"));
    runUntilSettled();
    EXPECT_TRUE(f.server.requests().isEmpty());

    // The slash is there on purpose: the id must be escaped to in%2F1, or it would split into two
    // path segments and address another endpoint.
    runTask(f.adapter->recordWindowedAttemptOutcome(QStringLiteral("a-1"), QStringLiteral("in/1"), QStringLiteral("user_cancelled")));
    runTask(f.adapter->cancelUnstartedAttempt(QStringLiteral("a-1"), QStringLiteral("in-1")));
    ASSERT_EQ(f.server.requests().size(), 2);
    EXPECT_EQ(f.server.requests()[0].path, QStringLiteral("/api/v1/payments/apple/v3/windowed/intents/in%2F1/attempt-outcomes"));
    EXPECT_EQ(f.server.requests()[0].json->dump(), R"({"attempt_id":"a-1","outcome":"user_cancelled"})");
    // Cancelling an unstarted attempt uses the path without the window and sends no outcome, just
    // the attempt.
    EXPECT_EQ(f.server.requests()[1].path, QStringLiteral("/api/v1/payments/apple/v3/intents/in-1/cancelled"));
    EXPECT_EQ(f.server.requests()[1].json->dump(), R"({"attempt_id":"a-1"})");

    f.live = false;
    // This very call went through above; the session is all that has changed since.
    EXPECT_EQ(failureOf<ClientError>(f.adapter->cancelUnstartedAttempt(QStringLiteral("a-1"), QStringLiteral("in-1"))).message(),
        QStringLiteral("Session changed"));
    EXPECT_EQ(failureOf<ClientError>(f.adapter->recordWindowedAttemptOutcome(
                  QStringLiteral("a-1"), QStringLiteral("in-1"), QStringLiteral("not_started")))
                  .message(),
        QStringLiteral("Session changed"));
}

TEST(ApplePurchaseLaunchTest, TheCoordinatorFindsEveryCapability)
{
    AppleLaunchFixture f;
    // The lookups start from the general interface, so they show what a caller that knows nothing
    // of the Apple type can find. A null pointer means that the channel lacks the capability.
    const PurchaseChannelAdapter &channel = *f.adapter;
    EXPECT_TRUE(channel.supportsPurchase());
    EXPECT_NE(purchaseChannelCapability<ConfirmationBoundPurchaseChannelAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<PendingPurchaseStatusAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<PurchaseAttemptCancellationAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<WindowedPurchaseAttemptCancellationAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<ConfirmedPurchaseDeliveryAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<UnconfirmedPurchaseDeliveryAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<UnmatchedPurchaseDeliveryAdapter>(channel), nullptr);
    EXPECT_NE(purchaseChannelCapability<SubscriptionStatusSynchronizationAdapter>(channel), nullptr);
    // Restore and manage can be called through the general interface but are refused as
    // unavailable, even though the channel supports purchases.
    EXPECT_TRUE(isPaymentFailure(failureOf<ClientError>(channel.restorePurchases(QStringLiteral("op-1"))), PaymentFailure::unavailable));
    EXPECT_TRUE(isPaymentFailure(failureOf<ClientError>(channel.manage()), PaymentFailure::unavailable));
}

} // namespace
