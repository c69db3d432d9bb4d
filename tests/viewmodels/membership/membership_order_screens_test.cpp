// The holders behind the order detail and purchase progress screens: which order they show, what they say about
// it and the one primary action they offer, against a fake server, the in-memory secure store and a fake clock.

#include "viewmodels/membership/membership_order_detail_state.h"
#include "viewmodels/membership/membership_order_read.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"

#include "api/client/network_client_fixture.h"
#include "pages/membership/membership_order_facts.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "membership_purchase_controller_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Used both to register the reply and to count requests, so the two can't drift apart.
const QString kOrderScreensPath = QStringLiteral("/api/v1/me/payment-orders/o-7");

// The defaults describe a settled purchase. `stage` and `can_continue` do not follow the
// arguments, so a test that depends on them overwrites them. Any refund value but "none" adds a
// refunded amount equal to the full price, even for "pending" and "partial".
Json orderScreensOrder(const char *verification = "verified", const char *delivery = "delivered", const char *refund = "none")
{
    Json order { { "order_id", "o-7" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", verification }, { "delivery", delivery }, { "refund", refund },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:10:00Z" }, { "source_state", "active" },
        { "stage", "delivered" }, { "can_continue", false },
        { "amount", Json { { "minor_units", 1800 }, { "currency", "CNY" } } } };
    if (std::string(refund) != "none")
        order["refunded_amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
    return order;
}

// The purchase controller's fixture with a second order, o-7, that is not the journal's.
struct OrderScreensFixture : purchasecontrollertest::PurchaseControllerFixture {
    // Looked up when a request arrives, so a test can change it between two refreshes of the same
    // holder. It must hold a value whenever o-7 is read, because the handler dereferences it.
    std::optional<FakeResponse> sevenReply = FakeResponse::envelope(orderScreensOrder());

    OrderScreensFixture()
    {
        net.server.on(QStringLiteral("GET"), kOrderScreensPath, [this](const RecordedRequest &) { return *sevenReply; });
        // A windowed original is read through the windowed route.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
            [this](const RecordedRequest &) { return orderReply; });
    }

    // The journal holds an original purchase of order o-1 in a fifteen-minute payment window, with this much left.
    void holdWindowedOriginal(std::chrono::seconds left)
    {
        journalAwaitingVerification(true);
        const Instant serverTime = Instant::fromMicros(1'714'521'600'000'000); // 2024-05-01T00:00:00Z
        Json own = orderScreensOrder("pending", "not_started");
        own["order_id"] = "o-1";
        own["stage"] = "ready_to_launch";
        own["can_continue"] = true;
        own["intent_id"] = "in-1";
        own["intent_policy"] = kFixedWindowIntentPolicy;
        own["server_time"] = serverTime.toIsoUtc().toStdString();
        // The expiry is counted from the reply's own server time: 605 seconds left gives
        // 00:10:05Z. Nothing is capped here, so 1200 seconds gives 00:20:00Z, beyond the payment
        // window.
        own["continuation_expires_at"] =
            Instant::fromMicros(serverTime.micros() + qint64(left.count()) * 1'000'000).toIsoUtc().toStdString();
        orderReply = FakeResponse::envelope(own);
    }

    // Counts reads of o-7 only; those of the held original o-1 go to another route and don't show
    // up here.
    [[nodiscard]] int orderReads() const { return net.server.requestCount(QStringLiteral("GET"), kOrderScreensPath); }
    // The one-order read the screens of an order share, over the fixture's repository.
    [[nodiscard]] std::shared_ptr<OrderDetailRead> orderScreensRead(const QString &orderId, bool signedIn) const
    {
        // Each call makes a separate read. Screens share what was read only when they are given
        // the same pointer.
        return std::make_shared<OrderDetailRead>(orderId, repository, signedIn);
    }
};

TEST(MembershipOrderTextsTest, TheRemainingPaymentTimeIsClampedToTheFifteenMinuteWindow)
{
    // Part seconds are cut off, not rounded: 605'999 ms is still 10:05 and 999 ms is 00:00. An
    // hour is cut to 15:00 and a negative time is raised to zero.
    const std::pair<std::chrono::milliseconds, const char *> times[] = { { 605'000ms, "10:05" }, { 605'999ms, "10:05" },
        { 900'000ms, "15:00" }, { 3'600'000ms, "15:00" }, { 999ms, "00:00" }, { -5'000ms, "00:00" } };
    for (const auto &[remaining, text] : times) {
        SCOPED_TRACE(remaining.count());
        EXPECT_EQ(MembershipOrderTexts::remainingTime(remaining), QString::fromUtf8(text));
    }
}

TEST_F(OrderScreensFixture, AForeignOrSignedOutOrderShowsNoNumberAndNoAmount)
{
    build();
    // Set before the first refresh, so the holder has no earlier facts it could keep.
    sevenReply = FakeResponse::json(404, Json { { "code", 40401 }, { "message", "订单不存在" } });
    MembershipOrderDetailState missing(orderScreensRead(QStringLiteral("o-7"), true), controller, true);
    run(missing.refresh());
    EXPECT_FALSE(missing.state().order);
    EXPECT_EQ(missing.state().feedbackMessage, QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));

    controller->dispose();
    build(true, MembershipPlatform::windows, false);
    // The signed-in half has already read o-7, so the count is compared with this baseline and not
    // with zero.
    const int reads = orderReads();
    MembershipOrderDetailState signedOut(orderScreensRead(QStringLiteral("o-7"), false), controller, false);
    run(signedOut.refresh());
    EXPECT_FALSE(signedOut.state().order);
    // The same text as for the 404 above: the screen does not tell a missing order from one that
    // may not be read.
    EXPECT_EQ(signedOut.state().feedbackMessage, QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));
    EXPECT_EQ(orderReads(), reads) << "signed out, nothing is asked";
}

TEST_F(OrderScreensFixture, ATransientFailureKeepsTheFactsAndAsksToCheckAgain)
{
    build();
    MembershipOrderDetailState holder(orderScreensRead(QStringLiteral("o-7"), true), controller, true);
    run(holder.refresh());
    ASSERT_TRUE(holder.state().order);
    // The label for a delivered order without a refund, which the failures below must replace with
    // the request to check again.
    EXPECT_EQ(holder.state().primary.label, QStringLiteral("返回会员中心"));
    EXPECT_EQ(membershipOrderDisplayTitle(*controller, *holder.state().order), QStringLiteral("购买成功"));

    // The flag says whether the order survives: a 503 is transient and keeps it, a 403 is a denial
    // and removes it. Both lead to the same primary action, so only the order and the feedback
    // tell them apart.
    const std::pair<FakeResponse, bool> failures[] = {
        { FakeResponse::json(503, Json { { "code", 50301 }, { "message", "维护中" } }), true },
        { FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权查看" } }), false },
    };
    for (const auto &[failure, kept] : failures) {
        SCOPED_TRACE(failure.status);
        // Every pass first succeeds, so there is an order to keep or to lose whatever the previous
        // pass left behind.
        sevenReply = FakeResponse::envelope(orderScreensOrder());
        run(holder.refresh());
        sevenReply = failure;
        run(holder.refresh());
        EXPECT_EQ(holder.state().order.has_value(), kept);
        EXPECT_EQ(holder.state().feedbackMessage, kept ? QStringLiteral("订单暂时无法同步，保留最后已知结果；请重试。")
                                                 : QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));
        EXPECT_EQ(holder.state().primary.label, QStringLiteral("重新核对订单"));
    }
}

TEST_F(OrderScreensFixture, ARefundedOrUnpaidOrderIsRefreshedWhateverItsPurchaseState)
{
    build();
    struct Case {
        Json order;
        const char *primary;
        const char *title;
    };
    // A trial is verified but not yet delivered and costs nothing. It differs from the last case
    // in kind and amount, and gets its own label and title.
    Json trial = orderScreensOrder("verified", "pending");
    trial["kind"] = "free_trial";
    trial["amount"] = Json { { "minor_units", 0 }, { "currency", "CNY" } };
    // The first two orders are delivered, yet they offer a refresh and not the way back to the
    // center: a refund outweighs the delivery. The last two are still waiting for delivery, so
    // their action checks its progress.
    const Case cases[] = {
        { orderScreensOrder("verified", "delivered", "refunded"), "刷新订单", "已退款" },
        { orderScreensOrder("verified", "delivered", "pending"), "刷新订单", "退款处理中，结果待确认" },
        { trial, "刷新试用开通进度", "试用已核验 · 权益待生效" },
        { orderScreensOrder("verified", "pending"), "核对开通结果", "权益开通处理中" },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.title);
        sevenReply = FakeResponse::envelope(each.order);
        // A new holder over a new read in each pass, so no case can pass on facts left from the
        // one before.
        MembershipOrderDetailState holder(orderScreensRead(QStringLiteral("o-7"), true), controller, true);
        run(holder.refresh());
        ASSERT_TRUE(holder.state().order);
        EXPECT_EQ(holder.state().primary.label, QString::fromUtf8(each.primary));
        EXPECT_EQ(membershipOrderDisplayTitle(*controller, *holder.state().order), QString::fromUtf8(each.title));
    }
    MembershipOrderDetailState refunded(orderScreensRead(QStringLiteral("o-7"), true), controller, true);
    // A partial refund is checked through the state message, which speaks of this order's refund
    // and makes no promise about other purchases.
    sevenReply = FakeResponse::envelope(orderScreensOrder("verified", "delivered", "partial"));
    run(refunded.refresh());
    EXPECT_EQ(refunded.state().stateMessage,
        QStringLiteral("请按本单退款与权益记录核对。退款申请不代表到账，也不会自动改变其他购买的权益。"));
}

TEST_F(OrderScreensFixture, TheHeldOriginalNamesItsRemainingPaymentTime)
{
    // 605 seconds is ten minutes and five seconds. 1200 seconds is twenty minutes, more than the
    // window, so the text stops at 15:00.
    const std::pair<std::chrono::seconds, const char *> windows[] = { { 605s, "10:05" }, { 1200s, "15:00" } };
    for (const auto &[left, text] : windows) {
        SCOPED_TRACE(text);
        holdWindowedOriginal(left);
        build();
        // Brings the held order into the controller before the holder is built; the holder's
        // `owned` and `coordinatorOrder` rest on it.
        run(controller->original().queryOriginal());
        MembershipOrderDetailState holder(orderScreensRead(QStringLiteral("o-1"), true), controller, true);
        run(holder.refresh());
        ASSERT_TRUE(holder.state().owned);
        ASSERT_TRUE(holder.state().coordinatorOrder);
        ASSERT_TRUE(holder.state().order);
        // The state is passed in, so this checks the wording and its remaining time, not how the
        // holder arrives at awaitingPayment.
        EXPECT_EQ(MembershipOrderTexts::stateMessage(*controller, *holder.state().order, MembershipOrderState::awaitingPayment),
            QStringLiteral("原订单可在剩余 %1 内继续付款。超过时间需重新购买。").arg(QString::fromUtf8(text)));
        // The holder is built anew in each pass, and so are the controller and the store. The
        // controller is ended before the store, and both are cleared so that the next build()
        // starts with the new window alone.
        controller->dispose();
        controller.reset();
        store->dispose();
        store.reset();
    }
}

// The purchase in progress is shown from the coordinator while the page's first read runs: a transient failure of
// that read keeps it, any other failure forgets it.
TEST_F(OrderScreensFixture, AFailedFirstReadKeepsThePurchaseInProgressOnlyWhenTheFailureIsTransient)
{
    const std::pair<FakeResponse, bool> failures[] = {
        { FakeResponse::json(503, Json { { "code", 50301 }, { "message", "维护中" } }), true },
        { FakeResponse::json(404, Json { { "code", 40401 }, { "message", "订单不存在" } }), false },
    };
    for (const auto &[failure, kept] : failures) {
        SCOPED_TRACE(failure.status);
        holdWindowedOriginal(605s);
        build();
        run(controller->original().queryOriginal());
        MembershipOrderDetailState holder(orderScreensRead(QStringLiteral("o-1"), true), controller, true);
        // No refresh has run on this holder yet, so the order can't have come from its own read.
        ASSERT_TRUE(holder.state().order) << "the coordinator's order while the read runs";
        // Changed only after queryOriginal() has used the good reply. Set earlier, the failure
        // would meet that query instead of the page's first read.
        orderReply = failure;
        run(holder.refresh());
        EXPECT_EQ(holder.state().order.has_value(), kept);
        EXPECT_EQ(holder.state().feedbackMessage, kept ? QStringLiteral("订单暂时无法同步，保留最后已知结果；请重试。")
                                                 : QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));
        EXPECT_EQ(holder.state().primary.label, QStringLiteral("重新核对订单"));
        // Without a kept order the optional is empty and must not be dereferenced.
        if (kept)
            EXPECT_EQ(holder.state().order->orderId, QStringLiteral("o-1"));
        controller->dispose();
        controller.reset();
        store->dispose();
        store.reset();
    }
}

TEST_F(OrderScreensFixture, TheProgressOfNoPurchaseOffersTheOneSafeCheck)
{
    build();
    // No order id and no read are given, so the holder has only the controller to go by, and that
    // has no purchase either. The texts must then warn against paying again instead of offering a
    // new purchase.
    MembershipPurchaseProgressState holder(std::nullopt, false, nullptr, controller, true);
    EXPECT_EQ(holder.state().headingWithoutOrder, QStringLiteral("订单结果待核对"));
    EXPECT_EQ(holder.state().noticeTitle, QStringLiteral("请勿重复付款"));
    EXPECT_EQ(holder.state().noticeBody, QStringLiteral("暂时无法确认本次订单处理结果，请先核对原操作，不要重新发起购买。"));
    EXPECT_EQ(holder.state().primary.label, QStringLiteral("核对订单结果"));
    EXPECT_FALSE(holder.state().applePendingRequest);
    // There is no order number to pass on to the help page.
    EXPECT_FALSE(holder.state().helpOrderId);
}

TEST_F(OrderScreensFixture, AForeignOrderIsReadOnRequestAndNeverObserved)
{
    // A purchase of another order is held: o-7 is foreign.
    journalAwaitingVerification();
    build();
    run(controller->original().queryOriginal());
    // The payment is still unverified here, so the primary action after the read is to check the
    // payment result.
    sevenReply = FakeResponse::envelope(orderScreensOrder("pending", "not_started"));
    MembershipPurchaseProgressState holder(
        QStringLiteral("o-7"), false, orderScreensRead(QStringLiteral("o-7"), true), controller, true);
    ASSERT_TRUE(holder.state().foreign);
    // Building the holder must not read the order by itself.
    EXPECT_EQ(orderReads(), 0);
    // The tokens come back as a list inside a QVariant, one for each thing observed. The same
    // value has to be handed to stopObservation() to end them.
    const QVariant tokens = holder.startObservation([] { return true; });
    EXPECT_EQ(tokens.toList().size(), 1) << "only the membership is observed";
    holder.stopObservation(tokens);
    run(holder.refresh());
    // The single read comes from refresh(); starting and stopping the observation added none.
    EXPECT_EQ(orderReads(), 1);
    ASSERT_TRUE(holder.state().order);
    EXPECT_EQ(membershipOrderDisplayTitle(*controller, *holder.state().order), QStringLiteral("支付结果待核对"));
    EXPECT_EQ(holder.state().primary.label, QStringLiteral("核对支付结果"));

    // Verified and delivered: the page points back to the center, and back leads there.
    sevenReply = FakeResponse::envelope(orderScreensOrder());
    run(holder.refresh());
    EXPECT_TRUE(holder.state().deliveredVerified);
    EXPECT_TRUE(holder.state().backToCenter);
    EXPECT_EQ(holder.state().noticeTitle, QStringLiteral("本次权益已入账"));
    EXPECT_EQ(holder.state().primary.label, QStringLiteral("返回会员中心"));
    // The baseline for the check below: a delivered order whose source is active does not show the
    // intervals.
    EXPECT_FALSE(holder.state().showsIntervals);

    Json future = orderScreensOrder();
    // Only the source state differs from the delivered order just read, so it alone turns the
    // intervals on.
    future["source_state"] = "future";
    sevenReply = FakeResponse::envelope(future);
    run(holder.refresh());
    EXPECT_TRUE(holder.state().showsIntervals) << "a future order shows the intervals without future intervals listed";
}

// The detail and progress screens of one order read it through the same one-order read: what one read shows on
// the other at once, and a denial either meets takes the order off both.
TEST_F(OrderScreensFixture, TheScreensOfOneOrderShareItsReadAndForgetItTogether)
{
    // A purchase of another order is held: o-7 is foreign to the progress screen.
    journalAwaitingVerification();
    build();
    run(controller->original().queryOriginal());
    // Held in one variable and given to both holders. Calling the helper twice would make two
    // reads, and neither screen would see what the other one learned.
    const std::shared_ptr<OrderDetailRead> read = orderScreensRead(QStringLiteral("o-7"), true);
    MembershipOrderDetailState detail(read, controller, true);
    run(detail.refresh());
    ASSERT_TRUE(detail.state().order);
    // Built after the detail screen's refresh, so it starts with that order and counts it as fresh
    // while the number of requests stays at one.
    MembershipPurchaseProgressState progress(QStringLiteral("o-7"), false, read, controller, true);
    ASSERT_TRUE(progress.state().foreign);
    ASSERT_TRUE(progress.state().order) << "the order the detail read shows on the progress screen without a read";
    EXPECT_TRUE(progress.state().fresh);
    EXPECT_EQ(orderReads(), 1);

    sevenReply = FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权查看" } });
    run(progress.refresh());
    // Only the progress screen asked again. The detail screen loses its order and changes its
    // feedback without a refresh of its own, so a denial can't leave the order visible on the
    // other page.
    EXPECT_EQ(orderReads(), 2);
    EXPECT_FALSE(progress.state().order);
    EXPECT_FALSE(detail.state().order);
    EXPECT_EQ(detail.state().feedbackMessage, QStringLiteral("订单暂时无法读取，请重试或核对账号权限。"));
}

} // namespace
