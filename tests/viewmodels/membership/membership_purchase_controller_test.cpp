#include "membership_purchase_controller_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;
using namespace purchasecontrollertest;

TEST_F(PurchaseControllerFixture, RefreshTwiceInARowIsOneRunOfOnePass)
{
    build();
    auto first = controller->refresh();
    auto second = controller->refresh();
    EXPECT_TRUE(controller->refreshing());
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    runUntilSettled();
    EXPECT_FALSE(controller->refreshing());
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
    EXPECT_EQ(requests(kControllerMembershipPath), 1);
    ASSERT_TRUE(controller->catalog());
    EXPECT_TRUE(controller->catalogCurrent());
    ASSERT_TRUE(controller->membership());
    EXPECT_EQ(controller->membership()->entitlementRevision, QStringLiteral("rev-1"));
    EXPECT_TRUE(controller->membershipVerified());
}

TEST_F(PurchaseControllerFixture, ATransactionDuringARefreshAddsAPassThatReusesTheStoresRunningRead)
{
    build();
    membershipDelayMs = 150;
    auto running = controller->refresh();
    testsupport::runUntil([this] { return requests(kControllerMembershipPath) == 1; });
    auto event = controller->refreshAfterTransaction();
    testsupport::runTask(std::move(running));
    testsupport::runTask(std::move(event));
    runUntilSettled();
    // The running read answers once more for the event; the event's own pass asks nothing again.
    EXPECT_EQ(requests(kControllerMembershipPath), 2);
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
    EXPECT_FALSE(controller->refreshing());
    EXPECT_TRUE(controller->membershipVerified());
}

TEST_F(PurchaseControllerFixture, OnlyAChangedMembershipInvalidatesTheMemberViews)
{
    build();
    run(controller->refresh());
    EXPECT_EQ(membershipChanges, 1) << "the first read";
    run(controller->refresh());
    EXPECT_EQ(membershipChanges, 1) << "an equal membership";
    statusReply = controllerStatus("rev-2");
    run(controller->refresh());
    EXPECT_EQ(membershipChanges, 2) << "a changed membership";
}

TEST_F(PurchaseControllerFixture, AMembershipReadDenialHidesPrivateStateAndSkipsTheRecovery)
{
    journalAwaitingVerification();
    build();
    run(controller->refresh());
    ASSERT_TRUE(controller->membershipVerified());
    ASSERT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);

    membershipFailure = controllerFailure(404);
    run(controller->refreshForPurchase());
    EXPECT_FALSE(controller->membership());
    EXPECT_FALSE(controller->membershipVerified());
    EXPECT_FALSE(controller->purchaseMembershipVerified());
    EXPECT_TRUE(store->readDenied());
    ASSERT_TRUE(controller->membershipReadError());
    // The pass that was denied does not go on to the original purchase.
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);
    EXPECT_FALSE(controller->coordinator().recoveryReady());
    ASSERT_TRUE(controller->message());
    EXPECT_EQ(*controller->message(), QStringLiteral("拒绝"));
}

TEST_F(PurchaseControllerFixture, AMembershipReadDenialStopsTheTransactionSync)
{
    journalAwaitingVerification();
    build();
    run(controller->queryOriginal());
    ASSERT_TRUE(controller->transactionSync()->running());
    const int reads = requests(kControllerOrderPath);

    membershipFailure = controllerFailure(404);
    run(controller->refresh());
    EXPECT_FALSE(controller->transactionSync()->running());
    advance(30s);
    EXPECT_EQ(requests(kControllerOrderPath), reads);
}

TEST_F(PurchaseControllerFixture, AnEligibilityDenialMarksTheSharedStoreDenied)
{
    storeReadsItsOwnPath = true;
    build();
    run(controller->refresh());
    ASSERT_TRUE(controller->membershipVerified());
    membershipFailure = controllerFailure(403);
    run(controller->refreshForPurchase());
    EXPECT_TRUE(store->readDenied());
    EXPECT_FALSE(controller->membership());
    EXPECT_FALSE(controller->membershipVerified());
    EXPECT_FALSE(controller->purchaseMembershipVerified());
    // The denial now stands in the shared store, which the center shows.
    ASSERT_TRUE(controller->message());
    EXPECT_EQ(*controller->message(), QStringLiteral("拒绝"));
}

TEST_F(PurchaseControllerFixture, ResultsArrivingAfterAnAccountSwitchAreDropped)
{
    build();
    catalogDelayMs = 150;
    membershipDelayMs = 150;
    auto running = controller->refresh();
    testsupport::runUntil([this] { return requests(kControllerCatalogPath) == 1; });
    liveScope.identity = SessionIdentity { 2, QStringLiteral("u2") };
    const int before = notifications;
    testsupport::runTask(std::move(running));
    runUntilSettled();
    EXPECT_FALSE(controller->catalog());
    EXPECT_TRUE(controller->catalogCurrent());
    EXPECT_FALSE(controller->membership());
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(membershipChanges, 0);
    // A controller of an old scope starts nothing new.
    run(controller->refresh());
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
}

TEST_F(PurchaseControllerFixture, TheSyncReadRetriesATransientOrderFailureAndStopsOnAFinalOne)
{
    struct Case {
        const char *name;
        int status;
        bool retried;
    };
    const std::vector<Case> cases = { { "service unavailable", 503, true }, { "too many requests", 429, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        journalAwaitingVerification();
        orderReply = controllerFailure(c.status);
        build();
        run(controller->queryOriginal());
        const int reads = requests(kControllerOrderPath);
        ASSERT_GE(reads, 1);
        advance(2s);
        EXPECT_EQ(requests(kControllerOrderPath), c.retried ? reads + 1 : reads);
        EXPECT_EQ(controller->transactionSync()->running(), c.retried);
        controller->dispose();
        net.server.clear();
    }
}

TEST_F(PurchaseControllerFixture, TheSyncWaitsInTheBackgroundAndReadsAtOnceWhenResumed)
{
    journalAwaitingVerification();
    build();
    run(controller->queryOriginal());
    ASSERT_EQ(requests(kControllerOrderPath), 1);
    controller->didChangeAppLifecycleState(false);
    advance(20s);
    EXPECT_EQ(requests(kControllerOrderPath), 1);
    controller->didChangeAppLifecycleState(true);
    runUntilSettled();
    EXPECT_EQ(requests(kControllerOrderPath), 2);
}

TEST_F(PurchaseControllerFixture, ADeliveredVerifiedOrderWithACurrentSourceEndsTheSync)
{
    journalAwaitingVerification();
    Json delivered = controllerOrder();
    delivered["verification"] = "verified";
    delivered["delivery"] = "delivered";
    delivered["stage"] = "delivering";
    delivered["source_state"] = "current";
    delivered["amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
    orderReply = FakeResponse::envelope(delivered);
    build();
    run(controller->queryOriginal());
    EXPECT_EQ(requests(kControllerOrderPath), 1);
    // The sync ends once the delivered order is handled.
    testsupport::runUntil([this] { return !controller->transactionSync()->running(); });
    EXPECT_TRUE(controller->membershipVerified());
}

TEST_F(PurchaseControllerFixture, AFarTransitionIsWaitedForInTurnsAndRefreshesOnlyWhileVisible)
{
    // Forty days: longer than one timer holds.
    statusReply = controllerStatus("rev-1", "2024-06-19T00:00:00Z");
    build(false);
    bool visible = true;
    const quint64 token = controller->startMembershipObservation([&visible] { return visible; });
    run(controller->refresh());
    ASSERT_TRUE(controller->membershipVerified());
    const int reads = requests(kControllerMembershipPath);

    advance(1s);
    EXPECT_TRUE(controller->membershipVerified());
    EXPECT_FALSE(controller->message());
    advance(std::chrono::hours(24 * 39));
    EXPECT_TRUE(controller->membershipVerified());
    EXPECT_EQ(requests(kControllerMembershipPath), reads);

    visible = false;
    advance(std::chrono::hours(24));
    EXPECT_FALSE(controller->membershipVerified());
    ASSERT_TRUE(controller->message());
    EXPECT_EQ(*controller->message(), QStringLiteral("会员时段已到变化时间，状态待同步"));
    EXPECT_EQ(requests(kControllerMembershipPath), reads) << "nobody sees it";

    // The same transition read again stays unverified.
    run(controller->refresh());
    EXPECT_FALSE(controller->membershipVerified());
    controller->stopMembershipObservation(token);
}

TEST_F(PurchaseControllerFixture, AVisibleTransitionReadsTheMembershipAgain)
{
    statusReply = controllerStatus("rev-1", "2024-05-10T00:10:00Z");
    build(false);
    controller->startMembershipObservation([] { return true; });
    run(controller->refresh());
    const int reads = requests(kControllerMembershipPath);
    advance(10min);
    EXPECT_EQ(requests(kControllerMembershipPath), reads + 1);
}

TEST_F(PurchaseControllerFixture, ThePaymentCountdownTicksWhileObservedAndStopsAtZeroOrOnDispose)
{
    journalAwaitingVerification(true);
    Json windowed = controllerOrder();
    windowed["intent_policy"] = kFixedWindowIntentPolicy;
    windowed["continuation_expires_at"] = "2024-05-01T00:00:05Z";
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
        FakeResponse::envelope(windowed));
    build();
    run(controller->queryOriginal());
    ASSERT_EQ(controller->originalPaymentRemaining(), 5s);
    EXPECT_FALSE(controller->originalPaymentWindowExpired());

    // Nobody observes: no tick.
    int before = notifications;
    controller->didChangeAppLifecycleState(false);
    advance(1s);
    EXPECT_EQ(notifications, before);

    const quint64 token = controller->startMembershipObservation([] { return true; });
    before = notifications;
    advance(1s);
    EXPECT_EQ(notifications, before + 1);
    advance(3s);
    EXPECT_EQ(notifications, before + 4);
    EXPECT_TRUE(controller->originalPaymentWindowExpired());
    advance(5s);
    EXPECT_EQ(notifications, before + 4) << "the countdown stops at zero";
    controller->stopMembershipObservation(token);

    // A second purchase window, observed, then the controller ends mid-countdown.
    windowed["continuation_expires_at"] = "2024-05-01T00:10:00Z";
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
        FakeResponse::envelope(windowed));
    controller->didChangeAppLifecycleState(true);
    run(controller->queryOriginal());
    controller->startMembershipObservation([] { return true; });
    advance(1s);
    controller->dispose();
    before = notifications;
    advance(10s);
    EXPECT_EQ(notifications, before);
}

TEST_F(PurchaseControllerFixture, NewShippedLegalRevisionsOnIosReadTheCatalogAgainAndDropTheOldAnswer)
{
    build(true, MembershipPlatform::ios);
    run(controller->refresh());
    ASSERT_TRUE(controller->catalogCurrent());
    ASSERT_EQ(requests(kControllerCatalogPath), 1);

    catalogDelayMs = 150;
    auto stale = controller->refresh();
    testsupport::runUntil([this] { return requests(kControllerCatalogPath) == 2; });
    const MembershipTextMap shipped = { { QStringLiteral("terms"), QStringLiteral("t-4") },
        { QStringLiteral("privacy"), QStringLiteral("p-2") } };
    controller->updateReadablePurchaseLegalVersions(shipped);
    EXPECT_FALSE(controller->catalogCurrent());
    testsupport::runTask(std::move(stale));
    runUntilSettled();
    // The answer read for the old revisions is dropped, and one more read follows for the new ones.
    EXPECT_EQ(requests(kControllerCatalogPath), 3);
    EXPECT_FALSE(controller->hasReadablePurchaseTerms()) << "the server still names t-3";
    EXPECT_EQ(controller->purchaseTermsUnavailableReason(), QStringLiteral("会员协议与续订说明暂不可用，暂不能购买"));

    // The same revisions in another order are no change.
    controller->updateReadablePurchaseLegalVersions({ shipped[1], shipped[0] });
    runUntilSettled();
    EXPECT_EQ(requests(kControllerCatalogPath), 3);
}

TEST_F(PurchaseControllerFixture, PurchaseEntryOnThisDesktopAndOnTheWeb)
{
    struct Case {
        const char *name;
        MembershipPlatform platform;
        bool signedIn;
        const char *reason;
        bool canOpenCheckout;
    };
    const std::vector<Case> cases = {
        { "windows, signed in", MembershipPlatform::windows, true, "当前平台仅展示会员信息，会员购买仅支持 iOS 客户端", false },
        { "windows, signed out", MembershipPlatform::windows, false, "请登录当前购买归属账号后重试", false },
        { "web, signed in", MembershipPlatform::web, true, "当前平台仅展示会员信息，会员购买仅支持 iOS 客户端", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(true, c.platform, c.signedIn);
        run(controller->refresh());
        EXPECT_EQ(controller->purchaseEntryUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(controller->purchaseUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(controller->canOpenCheckout(), c.canOpenCheckout);
        EXPECT_FALSE(controller->canCheckPurchase());
        EXPECT_FALSE(controller->canPurchase());
        EXPECT_FALSE(controller->purchaseState());
        controller->dispose();
        store->dispose();
    }
}


TEST_F(PurchaseControllerFixture, OnIosTheFirstReasonThatAppliesIsShown)
{
    Json active = controllerStatus("rev-1");
    active["purchase_eligible"] = true;
    active["active_now"] = true;
    active["current_contiguous_interval"] = Json { { "start", "2024-05-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } };
    Json waiting = controllerStatus("rev-1");
    waiting["purchase_eligible"] = true;
    waiting["future_intervals"] = Json::array({ Json { { "start", "2024-06-01T00:00:00Z" }, { "end", "2024-07-01T00:00:00Z" } } });
    Json ineligible = controllerStatus("rev-1");
    const Json month = sellingPlan("membership_month", 1, true);
    struct Case {
        const char *name;
        bool purchaseSwitch;
        std::optional<Json> catalog; // none: the catalog read fails
        std::optional<Json> eligibility; // none: no eligibility read
        const char *reason;
    };
    const std::vector<Case> cases = {
        { "switch off", false, sellingCatalog(true, month), std::nullopt, "新购能力尚未就绪，请刷新或核对服务端销售配置" },
        { "catalog unreadable", true, std::nullopt, std::nullopt, "商品信息读取失败，请刷新重试" },
        { "sales closed", true, sellingCatalog(false, month), std::nullopt, "服务端暂未开放新购，请稍后重试" },
        { "plan missing", true, sellingCatalog(true, sellingPlan("membership_year", 12, true)), std::nullopt,
            "所选周期商品未提供，请刷新或选择其他周期" },
        { "plan not sellable", true, sellingCatalog(true, sellingPlan("membership_month", 1, false)), std::nullopt,
            "所选周期暂不可购买，请选择其他周期" },
        { "eligibility unread", true, sellingCatalog(true, month), std::nullopt, "购买资格尚未核实，请重新核对" },
        { "still a member", true, sellingCatalog(true, month), active, "当前会员仍有效，请前往订阅管理查看" },
        { "a future interval", true, sellingCatalog(true, month), waiting, "已有待生效会员时段，请先查看会员时段" },
        { "not eligible", true, sellingCatalog(true, month), ineligible,
            "当前账号暂不符合新购条件，请核对已有订阅或原购买进度" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        purchaseSwitch = c.purchaseSwitch;
        catalogFailure.reset();
        if (c.catalog)
            catalogReply = *c.catalog;
        else
            catalogFailure = controllerFailure(503);
        statusReply = c.eligibility.value_or(controllerStatus("rev-1"));
        build(true, MembershipPlatform::ios);
        if (c.eligibility)
            run(controller->refreshForPurchase());
        else
            run(controller->refresh());
        EXPECT_EQ(controller->purchaseEntryUnavailableReason(), QString::fromUtf8(c.reason));
        EXPECT_FALSE(controller->canPurchase());
        controller->dispose();
        store->dispose();
    }
}

TEST_F(PurchaseControllerFixture, TheMessageNamesAFailedCatalogReadAndAReadRunningIsNamedFirst)
{
    purchaseSwitch = true;
    catalogFailure = controllerFailure(503);
    build(true, MembershipPlatform::ios);
    run(controller->refresh());
    ASSERT_TRUE(controller->message());
    EXPECT_EQ(*controller->message(), QStringLiteral("服务器暂时不可用，请稍后重试"));
    EXPECT_EQ(controller->purchaseReadErrorMessage(), controller->message());
    EXPECT_FALSE(controller->catalogCurrent());

    catalogFailure.reset();
    catalogDelayMs = 150;
    auto running = controller->refresh();
    EXPECT_EQ(controller->purchaseEntryUnavailableReason(), QStringLiteral("正在刷新商品与会员状态"));
    testsupport::runTask(std::move(running));
    EXPECT_TRUE(controller->catalogCurrent());
    EXPECT_FALSE(controller->message());
}

TEST_F(PurchaseControllerFixture, ASignedOutControllerReadsNoJournal)
{
    build(true, MembershipPlatform::windows, false);
    run(controller->initializeOriginal());
    run(controller->refresh());
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);
    EXPECT_TRUE(net.server.requests().isEmpty());
}

} // namespace
