/*
 * Takes the whole controller through checkout: tick the terms, capture a confirmation, ask for a
 * quote, send the purchase, then follow or reconcile its order. The fake server answers the quote
 * and intent requests, the secure store holds the journal, and the tests check both for what was
 * sent or written and when. Quote, tick and confirmation live in the controller's context and
 * depend on each other, so a new quote, plan or price can undo an earlier step. Windows builds
 * show which of these paths stay closed.
 */
#include "membership_purchase_controller_fixture.h"

#include "services/payment/purchase_coordinator_fixture.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_purchase_controller_restore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <stdexcept>

namespace {

using namespace purchasecontrollertest;

const QString kCheckoutQuotePath = QStringLiteral("/api/v1/payments/purchase-quotes");
const QString kCheckoutIntentPath = QStringLiteral("/api/v1/payments/purchase-intents");

// Fits what buildSelling() sets up: the month plan on revision cat-1 at 1800 CNY. Passing another
// product id gives a quote that does not match the selected plan.
Json checkoutQuote(const char *productId = "membership_month")
{
    return Json { { "quote_id", "q-1" }, { "expires_at", "2024-01-01T00:15:00Z" }, { "product_id", productId },
        { "channel", "apple_iap" }, { "catalog_revision", "cat-1" }, { "mode", "paid" }, { "allowed", true },
        { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } },
        { "price", Json { { "minor_units", 1800 }, { "currency", "CNY" } } }, { "trial_eligibility", "ineligible" } };
}

// Refuses without leaving a message, so the text a test then sees is the controller's own.
QCoro::Task<bool> controllerRefusingPreflight()
{
    co_return false;
}

// Counts POSTs to any path, so a request to an endpoint the test did not think of is noticed too.
int controllerPostCount(const testsupport::FakeApiServer &server)
{
    int posts = 0;
    for (const RecordedRequest &request : server.requests())
        posts += request.method == QLatin1String("POST") ? 1 : 0;
    return posts;
}

// An iOS session that may buy: the purchase switch on, a selling catalog, an eligible account and a channel that sells.
struct ControllerCheckoutFixture : PurchaseControllerFixture {
    // The handler reads this and the delay when a request arrives, so a test may change them after
    // the controller is built.
    Json quoteReply = checkoutQuote();
    int quoteDelayMs = 0;

    ControllerCheckoutFixture()
    {
        net.server.on(QStringLiteral("POST"), kCheckoutQuotePath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(quoteReply).withDelay(quoteDelayMs); });
        // The default answer accepts the intent as op-new with order o-1. Tests that need another
        // outcome register the path again.
        net.server.on(QStringLiteral("POST"), kCheckoutIntentPath, [](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "state", "accepted" }, { "operation_id", "op-new" },
                { "kind", "create_purchase_intent" }, { "order_id", "o-1" }, { "intent_id", "in-1" } });
        });
    }

    // Buys what the checkout screen shows, the view unchanged.
    MembershipPurchaseActionResult purchaseShown()
    {
        // Shared with the task, which may outlive this call when the test fails: it never writes into a dead frame.
        auto result = std::make_shared<std::optional<MembershipPurchaseActionResult>>();
        auto failed = std::make_shared<bool>(false);
        // The controller and the result are passed as parameters because a coroutine copies those
        // into its frame. Captures would stay in the temporary lambda, which is gone after this
        // statement while the task may still run.
        fireAndForget(
            [](MembershipPurchaseController *held, std::shared_ptr<std::optional<MembershipPurchaseActionResult>> out)
                -> QCoro::Task<void> { *out = co_await held->actions().purchase([] { return true; }); }(controller.get(), result),
            [failed](std::exception_ptr) { *failed = true; });
        // Waiting for either flag keeps a purchase that throws from holding the loop until it
        // times out.
        testsupport::runUntil([result, failed] { return result->has_value() || *failed; });
        EXPECT_FALSE(*failed) << "the purchase failed";
        // Work the purchase started may go on after its result is there; it has to end before a
        // test looks at requests or the context.
        runUntilSettled();
        return result->value_or(MembershipPurchaseActionResult {});
    }

    // The replies and the channel must be in place before build(), and the original purchase is
    // initialized before the refresh. Since the catalog is set anew each time, a table row that
    // raised the price does not affect the next one.
    void buildSelling()
    {
        purchaseSwitch = true;
        channel = std::make_shared<paymenttest::LaunchingPurchaseChannel>();
        statusReply["purchase_eligible"] = true;
        catalogReply = sellingCatalog(true, sellingPlan("membership_month", 1, true));
        build(true, MembershipPlatform::ios);
        run(controller->initializeOriginal());
        run(controller->reads().refresh());
    }
};

// The actions are called even though the matching can... answers are false: each has to refuse by
// itself and not rely on a disabled button.
TEST_F(ControllerCheckoutFixture, OnThisDesktopNothingIsCheckedBoughtOrRestored)
{
    struct Case {
        const char *name;
        bool signedIn;
        bool preflightRefuses;
        const char *purchaseMessage;
    };
    const std::vector<Case> cases = {
        { "signed in", true, false, "当前平台仅展示会员信息，会员购买仅支持 iOS 客户端" },
        { "signed in, this build's preflight", true, true, "新购能力尚未就绪，请刷新或核对服务端销售配置" },
        { "signed out", false, false, "请登录当前购买归属账号后重试" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Null leaves the controller without a preflight. With the refusing one the purchase stops
        // earlier, so the second row expects the "not ready" text in place of the platform text.
        preflight = c.preflightRefuses ? std::function<QCoro::Task<bool>()>(&controllerRefusingPreflight) : nullptr;
        build(true, MembershipPlatform::windows, c.signedIn);
        run(controller->reads().refresh());
        // Building and refreshing cause requests and store calls of their own; dropping them here
        // makes the counts below speak for the actions alone.
        net.server.clear();
        secureStore->clearCalls();
        controller->checkout().setAgreements(true);
        // Revision and price are the ones other tests confirm successfully, so the null result
        // comes from the platform or the session, not from a mismatch.
        EXPECT_FALSE(controller->checkout().captureCheckoutConfirmation(QStringLiteral("cat-1"), MembershipMoney::make(1800, QStringLiteral("CNY"))));
        run(controller->checkout().checkPurchase());
        EXPECT_FALSE(controller->context().quote);
        const MembershipPurchaseActionResult result = purchaseShown();
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.message, QString::fromUtf8(c.purchaseMessage));
        EXPECT_FALSE(result.attemptOutcome);
        EXPECT_FALSE(controller->restore().canRestore());
        EXPECT_FALSE(controller->restore().canContinueRestore());
        EXPECT_FALSE(controller->restore().canRetryRestoreRegistration());
        EXPECT_FALSE(controller->restore().canRecoverRestoreReadAccess());
        run(controller->restore().restore());
        run(controller->restore().continueRestore(QStringLiteral("op-1")));
        run(controller->restore().retryRestoreRegistration(QStringLiteral("op-1")));
        run(controller->restore().recoverRestoreReadAccess([] { return true; }));
        EXPECT_FALSE(controller->restore().restoreResultMessage());
        EXPECT_FALSE(controller->restore().restoreRecoveryMessage());
        EXPECT_EQ(controllerPostCount(net.server), 0);
        // No write means no journal record was begun either, so nothing is left to recover at the
        // next start.
        EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Write), 0);
        controller->dispose();
        store->dispose();
    }
}

// The tick belongs to one choice of plan and to terms the client can display; changing either side
// takes it away or keeps it from being set.
TEST_F(ControllerCheckoutFixture, ThePlanAndTheTermsDecideTheTick)
{
    buildSelling();
    controller->checkout().setAgreements(true);
    EXPECT_TRUE(controller->context().agreementsAccepted);
    controller->checkout().selectPlan(QStringLiteral("membership_week"));
    EXPECT_TRUE(controller->context().agreementsAccepted) << "an unknown plan is ignored";
    controller->checkout().selectPlan(QStringLiteral("membership_month"));
    EXPECT_FALSE(controller->context().agreementsAccepted) << "selecting the selected plan again asks for a new tick";
    // Accepted although this catalog sells just the month plan: selecting needs a known plan, not
    // one on sale.
    controller->checkout().selectPlan(QStringLiteral("membership_year"));
    EXPECT_EQ(controller->context().selectedCycle, QStringLiteral("membership_year"));

    controller->original().updateReadablePurchaseLegalVersions({ { QStringLiteral("terms"), QStringLiteral("t-9") } });
    runUntilSettled();
    // The tick was already off after the plan changes, so the check below proves that this call
    // was refused, not that an old tick was removed.
    controller->checkout().setAgreements(true);
    EXPECT_FALSE(controller->context().agreementsAccepted) << "terms the client cannot show are never ticked";
}

// The order matters: the check comes before the tick because a fresh quote clears it, and
// canPurchase() needs both. The journal must hold the command before the intent leaves, or a crash
// in between would leave an order with no local trace.
TEST_F(ControllerCheckoutFixture, TheCheckQuotesAndThePurchaseSendsTheQuotedCommandAfterTheJournal)
{
    buildSelling();
    run(controller->checkout().checkPurchase());
    ASSERT_TRUE(controller->context().quote);
    EXPECT_EQ(controller->context().quote->quoteId, QStringLiteral("q-1"));
    EXPECT_FALSE(controller->context().agreementsAccepted) << "a quote outside a confirmation needs a new tick";
    const RecordedRequest asked = net.server.requests().last();
    EXPECT_EQ(asked.path, kCheckoutQuotePath);
    EXPECT_EQ(asked.json, Json({ { "product_id", "membership_month" }, { "channel", "apple_iap" }, { "catalog_revision", "cat-1" } }));

    controller->checkout().setAgreements(true);
    ASSERT_TRUE(controller->availability().canPurchase()) << controller->availability().purchaseUnavailableReason().value_or(QString()).toStdString();
    bool journaledBeforeSending = false;
    // The store is inspected while the intent request is being answered. Looking after the
    // purchase would find the record even if it had been written too late.
    net.server.on(QStringLiteral("POST"), kCheckoutIntentPath, [this, &journaledBeforeSending](const RecordedRequest &) {
        journaledBeforeSending = secureStore->value(purchaseJournalStorageKey(journalScope)).has_value();
        return FakeResponse::envelope(Json { { "state", "accepted" }, { "operation_id", "op-new" },
            { "kind", "create_purchase_intent" }, { "order_id", "o-1" }, { "intent_id", "in-1" } });
    });
    const MembershipPurchaseActionResult result = purchaseShown();
    ASSERT_EQ(net.server.requestCount(QStringLiteral("POST"), kCheckoutIntentPath), 1);
    EXPECT_TRUE(journaledBeforeSending);
    // Later requests may follow the intent, so it is looked up by path and not taken as the last
    // one.
    RecordedRequest sent;
    for (const RecordedRequest &request : net.server.requests()) {
        if (request.path == kCheckoutIntentPath)
            sent = request;
    }
    // The key equals the operation_id in the body below, which ties a repeated request to the same
    // operation.
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("op-new"));
    // Product, channel, revision and legal versions repeat the quote, so the server receives
    // exactly the terms that were quoted.
    EXPECT_EQ(sent.json,
        Json({ { "quote_id", "q-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
            { "catalog_revision", "cat-1" }, { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } },
            { "operation_id", "op-new" } }));
    EXPECT_TRUE(result.started);
    ASSERT_TRUE(controller->coordinator().state().record);
    EXPECT_EQ(controller->coordinator().state().record->command.operationId(), QStringLiteral("op-new"));
}

// Two ways to lose a quote: one for the year plan is refused with a message while the month is
// selected, and one that arrives after a newer refresh is dropped.
TEST_F(ControllerCheckoutFixture, AQuoteThatNoLongerFitsIsRefusedAndALateOneDropped)
{
    buildSelling();
    quoteReply = checkoutQuote("membership_year");
    run(controller->checkout().checkPurchase());
    EXPECT_FALSE(controller->context().quote);
    EXPECT_EQ(controller->availability().message(), QStringLiteral("报价或试用资格已变化，请重新确认"));

    quoteReply = checkoutQuote();
    // Holds the reply back so that the refresh can start while the quote is still under way.
    quoteDelayMs = 200;
    fireAndForget(controller->checkout().checkPurchase(), [](std::exception_ptr) {});
    // The refused check above already made one request, so the count of two means the slow quote
    // has reached the server. Only then does the refresh come in between.
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("POST"), kCheckoutQuotePath) == 2; });
    fireAndForget(controller->reads().refresh(), [](std::exception_ptr) {});
    runUntilSettled();
    EXPECT_FALSE(controller->context().quote) << "a quote asked before the refresh belongs to the old reads";
    // A dropped quote must still end its action, otherwise further actions would stay blocked.
    EXPECT_FALSE(controller->context().actionRunning);
}

// One journal operation id and one error, with the exact text expected after the phase value; a
// null error stands for a stage without a failure.
struct TraceLineCase {
    const char *name;
    const char *operationId;
    std::exception_ptr error;
    const char *tail;
};

// Each case on a journal of its own: what the last case's controller still wrote after it was disposed must not be
// read as this one's record.
struct ControllerTraceLineTest : ControllerCheckoutFixture, ::testing::WithParamInterface<TraceLineCase> { };

// The phase is skipped when comparing, so the test pins the identifiers and not the phase the
// journal record happens to lead to.
TEST_P(ControllerTraceLineTest, TheTraceLineCarriesOnlyIdentifiersOfTheAllowedForm)
{
    const TraceLineCase &c = GetParam();
    PurchaseJournalRecord record { journalScope, PurchaseCommand(QString::fromLatin1(c.operationId), Json { { "product_id", "membership_month" } }),
        QStringLiteral("launch_requested"), QStringLiteral("o-1"), QStringLiteral("in-1"), {}, {}, {}, {}, {} };
    storeJournalRecord(record);
    build(true, MembershipPlatform::windows);
    run(controller->initializeOriginal());
    const QString line = controller->checkoutStageLine(QStringLiteral("quote_failed"), c.error);
    EXPECT_TRUE(line.startsWith(QStringLiteral("[MembershipPurchase] stage=quote_failed phase="))) << line.toStdString();
    // Seven is the length of " phase=", so this begins at the phase value. The next line cuts at
    // the first space after it, and a line ending in "phase=x operation=op-1" leaves "
    // operation=op-1".
    const QString phaseAndRest = line.mid(line.indexOf(QStringLiteral(" phase=")) + 7);
    EXPECT_EQ(phaseAndRest.mid(phaseAndRest.indexOf(QLatin1Char(' '))).toStdString(), std::string(c.tail));
    controller->dispose();
    store->dispose();
}

// A value of the wrong form is left out with its label, not shortened or escaped: "op.1" drops the
// operation and "t 1" drops the trace, while the numeric code stays. The names use underscores
// because GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, ControllerTraceLineTest,
    ::testing::Values(
        TraceLineCase { "api_failure", "op-1",
            std::make_exception_ptr(ApiException::business(40001, QStringLiteral("拒绝"), 400, QStringLiteral("t-1"))),
            " operation=op-1 error_type=ApiException code=40001 trace=t-1" },
        TraceLineCase { "operation_id_with_a_dot", "op.1",
            std::make_exception_ptr(ApiException::business(40001, QStringLiteral("拒绝"), 400, QStringLiteral("t 1"))),
            " error_type=ApiException code=40001" },
        TraceLineCase { "another_error", "op-1", std::make_exception_ptr(std::runtime_error("x")),
            " operation=op-1 error_type=std::runtime_error" },
        TraceLineCase { "no_error", "op-1", nullptr, " operation=op-1" }),
    [](const ::testing::TestParamInfo<TraceLineCase> &info) { return std::string(info.param.name); });

// A 503 on the intent does not tell whether an order was created, so the purchase counts as
// started and its message asks to query the operation. Only a read that settles the outcome may
// remove it.
TEST_F(ControllerCheckoutFixture, AnOperationOfUnknownOutcomeKeepsItsMessageUntilItResolves)
{
    buildSelling();
    run(controller->checkout().checkPurchase());
    controller->checkout().setAgreements(true);
    net.server.on(QStringLiteral("POST"), kCheckoutIntentPath,
        [](const RecordedRequest &) { return FakeResponse::raw(503, QByteArrayLiteral("unavailable")); });
    const MembershipPurchaseActionResult result = purchaseShown();
    EXPECT_TRUE(result.started) << "the record stays unresolved";
    EXPECT_EQ(result.message, QStringLiteral("创建结果待核验，请查询原操作"));
    EXPECT_EQ(controller->availability().message(), QStringLiteral("创建结果待核验，请查询原操作"));

    // The read-back finds the order, delivered and verified: the message goes by itself.
    const Json created { { "state", "accepted" }, { "operation_id", "op-new" }, { "kind", "create_purchase_intent" },
        { "order_id", "o-1" }, { "intent_id", "in-1" } };
    // Both lookups give the same answer, so the test does not depend on which one the check uses.
    // Prefixes are needed because the rest of the path varies with the request.
    for (const char *prefix : { "/api/v1/me/membership-operations/", "/api/v1/payments/purchase-intent-decisions/" })
        net.server.onPrefix(QStringLiteral("GET"), QString::fromLatin1(prefix), testsupport::always(FakeResponse::envelope(created)));
    // The order is changed to verified and delivered in all three fields, so that its parts agree
    // when the check reads it.
    Json verified = controllerOrder();
    verified["verification"] = "verified";
    verified["delivery"] = "delivered";
    verified["stage"] = "delivered";
    orderReply = FakeResponse::envelope(verified);
    ASSERT_TRUE(controller->availability().canCheckPaymentResult());
    run(controller->actions().checkPaymentResult());
    // Asks only that this message is gone; another one may have taken its place.
    EXPECT_NE(controller->availability().message(), QStringLiteral("创建结果待核验，请查询原操作"));
}

// The expected number of reconcile POSTs and the message left, by whether the order allows a
// reconcile.
struct OtherOrderCase {
    const char *name;
    bool canReconcile;
    int reconciles;
    std::optional<QString> message;
};

// A fixture for each case: what the last case's controller still had under way must not be this one's.
struct ControllerOtherOrderTest : ControllerCheckoutFixture, ::testing::WithParamInterface<OtherOrderCase> { };

// The journal holds the purchase of o-1 and the action names o-2. It is read once, reconciled only
// if it allows that, and must not replace the order the coordinator follows.
TEST_P(ControllerOtherOrderTest, AnOrderOfAnotherPurchaseIsReconciledDirectly)
{
    const OtherOrderCase &c = GetParam();
    const QString otherOrderPath = QStringLiteral("/api/v1/me/payment-orders/o-2");
    const QString reconcilePath = otherOrderPath + QStringLiteral("/reconcile");
    Json other = controllerOrder();
    other["order_id"] = "o-2";
    other["can_reconcile"] = c.canReconcile;
    net.server.on(QStringLiteral("GET"), otherOrderPath, testsupport::always(FakeResponse::envelope(other)));
    // Answered in both cases, so an unwanted reconcile is seen in the count.
    net.server.on(QStringLiteral("POST"), reconcilePath, testsupport::always(FakeResponse::envelope(other)));
    journalAwaitingVerification();
    build(true, MembershipPlatform::windows);
    run(controller->initializeOriginal());
    // The reads the controller started when it was built end before an action may run.
    testsupport::runUntil([this] { return !controller->availability().busy(); });
    run(controller->actions().reconcileOrder(QStringLiteral("o-2")));
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), otherOrderPath), 1);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), reconcilePath), c.reconciles);
    EXPECT_EQ(controller->availability().message(), c.message);
    // No order at all is accepted too, since the coordinator may not have read its own by now;
    // what must not appear here is o-2.
    const std::optional<MembershipPurchaseOrder> &held = controller->coordinator().state().order;
    EXPECT_TRUE(!held || held->orderId == QStringLiteral("o-1")) << "the coordinator's order stays its own";
    EXPECT_FALSE(controller->context().actionRunning);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControllerOtherOrderTest,
    ::testing::Values(OtherOrderCase { "reconcilable", true, 1, std::nullopt },
        OtherOrderCase { "not_reconcilable", false, 0, QStringLiteral("原单核验通道尚未接入，可继续刷新订单状态") }),
    [](const ::testing::TestParamInfo<OtherOrderCase> &info) { return std::string(info.param.name); });

// With no restore pending, a failed catalog read is what the restore screen reports. Once that
// read works again, refreshing the restore status clears the error.
TEST_F(ControllerCheckoutFixture, TheRestoreReadErrorIsTheReadThatFailed)
{
    catalogFailure = controllerFailure(503);
    build(true, MembershipPlatform::windows);
    run(controller->reads().refresh());
    EXPECT_FALSE(controller->availability().hasPendingRestore());
    EXPECT_EQ(controller->restore().restoreReadErrorMessage(), QStringLiteral("服务器暂时不可用，请稍后重试"));
    catalogFailure.reset();
    run(controller->restore().refreshRestoreStatus());
    EXPECT_FALSE(controller->restore().restoreReadError());
}

// The same journal record is opened on both platforms, so the platform alone decides between
// processing and uncertain.
TEST_F(ControllerCheckoutFixture, APurchaseTheAppStoreHoldsForApprovalIsProcessingOnIos)
{
    struct Case {
        const char *name;
        MembershipPlatform platform;
        MembershipOrderState state;
    };
    const std::vector<Case> cases = {
        { "ios", MembershipPlatform::ios, MembershipOrderState::paymentProcessing },
        { "windows", MembershipPlatform::windows, MembershipOrderState::paymentUncertain },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are given by position; the row depends on "launch_requested" together with
        // the attempt values after the order and intent ids, which the trace line test leaves
        // empty.
        const PurchaseJournalRecord record { journalScope,
            PurchaseCommand(QStringLiteral("op-1"), Json { { "product_id", "membership_month" } }),
            QStringLiteral("launch_requested"), QStringLiteral("o-1"), QStringLiteral("in-1"), QStringLiteral("op-2"),
            QStringLiteral("a-1"), QStringLiteral("rev-1"), {}, QStringLiteral("a-1") };
        storeJournalRecord(record);
        build(true, c.platform);
        run(controller->initializeOriginal());
        EXPECT_EQ(controller->availability().purchaseState(), c.state);
        controller->dispose();
        store->dispose();
    }
}

// Reading the catalog again does not end a confirmation by itself; a changed price, a withdrawn
// tick or another plan does.
TEST_F(ControllerCheckoutFixture, AConfirmationHoldsWhileTheCatalogStillShowsWhatWasConfirmed)
{
    const MembershipMoney shown = MembershipMoney::make(1800, QStringLiteral("CNY"));
    struct Case {
        const char *name;
        // Gets the fixture as a parameter, so the table can be built before the controller exists
        // for the row.
        std::function<void(ControllerCheckoutFixture &)> change;
        bool holds;
    };
    const std::vector<Case> cases = {
        { "the same catalog read again", [](ControllerCheckoutFixture &f) { f.run(f.controller->reads().refresh()); }, true },
        { "another price", [](ControllerCheckoutFixture &f) {
             // Only the reply changes here; the confirmation is affected once the refresh brings
             // 2800 in against the confirmed 1800.
             f.catalogReply["plans"][0]["price"]["minor_units"] = 2800;
             f.run(f.controller->reads().refresh());
         }, false },
        { "the tick withdrawn", [](ControllerCheckoutFixture &f) { f.controller->checkout().setAgreements(false); }, false },
        { "another plan", [](ControllerCheckoutFixture &f) { f.controller->checkout().selectPlan(QStringLiteral("membership_year")); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buildSelling();
        // The tick comes first because a confirmation is captured over accepted terms, and
        // withdrawing it later ends the confirmation.
        controller->checkout().setAgreements(true);
        const std::shared_ptr<MembershipCheckoutConfirmation> confirmation
            = controller->checkout().captureCheckoutConfirmation(QStringLiteral("cat-1"), shown);
        ASSERT_TRUE(confirmation);
        EXPECT_TRUE(confirmation->catalogConfirmed);
        EXPECT_TRUE(controller->checkout().isCheckoutConfirmationCurrent(confirmation));
        c.change(*this);
        EXPECT_EQ(controller->checkout().isCheckoutConfirmationCurrent(confirmation), c.holds);
        // Compares the shared pointers: the context must keep this very confirmation while it
        // holds and let go of it once it does not.
        EXPECT_EQ(controller->context().checkoutConfirmation == confirmation, c.holds);
        controller->dispose();
        store->dispose();
    }
}

// The buyer confirmed a paid price of 1800 and the server then quotes a trial. Such a quote is not
// taken over silently, even though product and revision still fit.
TEST_F(ControllerCheckoutFixture, ATrialQuoteUnderAPaidConfirmationAsksAgain)
{
    buildSelling();
    controller->checkout().setAgreements(true);
    const std::shared_ptr<MembershipCheckoutConfirmation> confirmation
        = controller->checkout().captureCheckoutConfirmation(QStringLiteral("cat-1"), MembershipMoney::make(1800, QStringLiteral("CNY")));
    ASSERT_TRUE(confirmation);
    // Changed after the capture, so the confirmation itself is valid and only the quote departs
    // from it.
    quoteReply["mode"] = "trial";
    quoteReply["trial_eligibility"] = "eligible";
    run(controller->checkout().prepareConfirmedCheckout(confirmation, [] { return true; }));
    // Exactly one request: the mismatch ends the checkout and does not trigger a second quote.
    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), kCheckoutQuotePath), 1);
    // Quote, confirmation and tick go together, so the next attempt has to start from accepting
    // the terms again.
    EXPECT_FALSE(controller->context().quote);
    EXPECT_FALSE(controller->context().checkoutConfirmation);
    EXPECT_FALSE(controller->context().agreementsAccepted);
    EXPECT_EQ(controller->availability().message(), QStringLiteral("购买确认已变化，本次未发起购买，请重新核对后确认"));
}

} // namespace
