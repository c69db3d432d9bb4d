/*
 * Pins down the wording and the follow-up actions of the checkout for an order that already
 * exists, for a purchase result and for the payment countdown. Facts are built from a small
 * baseline with flags set on top, several at once where one situation has to win over another, so
 * the expected strings also fix the order in which situations are matched. No controller, server
 * or event loop takes part: the functions are called directly and their return values compared.
 * The last test covers how a route's cycle becomes a plan code and how remaining time is
 * formatted.
 */
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_state.h"

#include <gtest/gtest.h>

namespace {

using Action = MembershipCheckoutDialogAction;
using Facts = MembershipCheckoutOrderFacts;

// Baseline of an unresolved, held order at stage launch_requested; the tests set further flags on
// the copy they get. The state is optional so that a case can leave the purchase state out.
Facts heldOrder(std::optional<MembershipOrderState> state)
{
    Facts facts;
    facts.hasUnresolved = true;
    facts.holdsOrder = true;
    facts.purchaseState = state;
    facts.stage = QStringLiteral("launch_requested");
    return facts;
}

TEST(MembershipCheckoutDialogsTest, TheExistingOrderDialogTakesTheFirstMatchingSituation)
{
    // Three situations apply at once: a pending restore, a known cancellation and a succeeded
    // order. The restore dialog is expected, so pendingRestore has to be matched before the other
    // two.
    Facts restoring = heldOrder(MembershipOrderState::succeeded);
    restoring.pendingRestore = true;
    restoring.knownCancellation = true;
    // Both cancellation cases keep the state awaitingPayment, so a known cancellation must be
    // matched before the dialog for awaiting payment. attemptNotStarted is the single difference
    // between them and changes the title, not the button or the action.
    Facts notStarted = heldOrder(MembershipOrderState::awaitingPayment);
    notStarted.knownCancellation = true;
    notStarted.attemptNotStarted = true;
    Facts cancelled = notStarted;
    cancelled.attemptNotStarted = false;
    // Same state as the plain succeeded row; recordNeedsReview changes the title while the labels
    // and openCenter stay as they are.
    Facts review = heldOrder(MembershipOrderState::succeeded);
    review.recordNeedsReview = true;
    // A closed order is still held but no longer unresolved. With the window expired and a new
    // purchase allowed, the label is "重新购买"; the copy below clears both flags and expects
    // "重新核对购买条件". The action is repurchase either way.
    Facts expiredClosed = heldOrder(MembershipOrderState::closedUnpaid);
    expiredClosed.hasUnresolved = false;
    expiredClosed.windowExpired = true;
    expiredClosed.canStartNewPurchaseAfterClosed = true;
    Facts closed = expiredClosed;
    closed.windowExpired = false;
    closed.canStartNewPurchaseAfterClosed = false;
    // In the window, awaitingPayment offers refreshPrices. Adding windowExpired to the same state
    // has to turn that into checkOrder.
    Facts expiredAwaiting = heldOrder(MembershipOrderState::awaitingPayment);
    expiredAwaiting.windowExpired = true;
    Facts expiredApple = expiredAwaiting;
    expiredApple.applePending = true;
    // Shares the state paymentUncertain with the "otherwise" row, so associationRejected is what
    // turns checkOrder into openOrders.
    Facts rejected = heldOrder(MembershipOrderState::paymentUncertain);
    rejected.associationRejected = true;
    Facts preparing = heldOrder(MembershipOrderState::paymentProcessing);
    preparing.stage = QStringLiteral("launch_preparing");
    preparing.canRetryOriginal = true;
    // applePending is set here as in the "Apple confirms" row, but with no order held the title
    // stays "订单结果待核对"; both rows still lead to openProgress.
    Facts noOrderApple = heldOrder(std::nullopt);
    noOrderApple.holdsOrder = false;
    noOrderApple.applePending = true;
    Facts apple = heldOrder(MembershipOrderState::paymentProcessing);
    apple.applePending = true;
    const struct {
        const char *name;
        Facts facts;
        QString title;
        QString primary;
        Action action;
        std::optional<QString> secondary;
    } cases[] = {
        { "a pending restore comes first", restoring, QStringLiteral("恢复结果待核对"), QStringLiteral("查看恢复购买"), Action::openRestore,
            QStringLiteral("我知道了") },
        { "cancelled before the attempt started", notStarted, QStringLiteral("本次未发起付款"), QStringLiteral("同步取消结果"),
            Action::checkOrder, QStringLiteral("我知道了") },
        { "cancelled", cancelled, QStringLiteral("取消结果待同步"), QStringLiteral("同步取消结果"), Action::checkOrder,
            QStringLiteral("我知道了") },
        { "succeeded, record to review", review, QStringLiteral("购买成功，记录待核对"), QStringLiteral("返回会员中心"),
            Action::openCenter, QStringLiteral("查看购买记录") },
        { "succeeded", heldOrder(MembershipOrderState::succeeded), QStringLiteral("购买成功"), QStringLiteral("返回会员中心"),
            Action::openCenter, QStringLiteral("查看购买记录") },
        { "closed after more than 15 minutes", expiredClosed, QStringLiteral("原订单已过期"), QStringLiteral("重新购买"),
            Action::repurchase, QStringLiteral("暂不购买") },
        { "closed", closed, QStringLiteral("原订单已关闭"), QStringLiteral("重新核对购买条件"), Action::repurchase,
            QStringLiteral("暂不购买") },
        { "entitlement processing", heldOrder(MembershipOrderState::entitlementProcessing), QStringLiteral("权益开通结果待核对"),
            QStringLiteral("核对开通结果"), Action::checkOrder, QStringLiteral("我知道了") },
        { "awaiting payment in the window", heldOrder(MembershipOrderState::awaitingPayment), QStringLiteral("请重新确认购买"),
            QStringLiteral("重新核对价格"), Action::refreshPrices, QStringLiteral("我知道了") },
        { "association rejected", rejected, QStringLiteral("原订单仍需核对"), QStringLiteral("查看购买记录"), Action::openOrders,
            QStringLiteral("我知道了") },
        { "launch preparing", preparing, QStringLiteral("订单结果待核对"), QStringLiteral("重试支付准备"), Action::checkOrder,
            QStringLiteral("我知道了") },
        { "no order while Apple confirms", noOrderApple, QStringLiteral("订单结果待核对"), QStringLiteral("核对订单结果"),
            Action::openProgress, QStringLiteral("我知道了") },
        { "Apple confirms", apple, QStringLiteral("等待 Apple 确认"), QStringLiteral("查看进度"), Action::openProgress,
            QStringLiteral("我知道了") },
        { "otherwise", heldOrder(MembershipOrderState::paymentUncertain), QStringLiteral("支付结果待核对"),
            QStringLiteral("核对支付结果"), Action::checkOrder, QStringLiteral("稍后核对") },
        { "awaiting payment after the window", expiredAwaiting, QStringLiteral("续付时间已结束"), QStringLiteral("核对支付结果"),
            Action::checkOrder, QStringLiteral("我知道了") },
        { "after the window while Apple confirms", expiredApple, QStringLiteral("续付时间已结束"), QStringLiteral("核对支付结果"),
            Action::checkOrder, QStringLiteral("我知道了") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MembershipCheckoutDialog dialog = membershipExistingOrderDialog(c.facts);
        EXPECT_EQ(dialog.title, c.title);
        EXPECT_EQ(dialog.primaryLabel, c.primary);
        EXPECT_EQ(dialog.primary, c.action);
        EXPECT_EQ(dialog.secondaryLabel, c.secondary);
    }
    // The two expired rows agree in title, labels and action, so the table alone would accept one
    // dialog for both. The body text has to differ while Apple is still pending.
    EXPECT_NE(membershipExistingOrderDialog(expiredAwaiting).text, membershipExistingOrderDialog(expiredApple).text);
}

TEST(MembershipCheckoutDialogsTest, ResultTitlesAndActionLabelsFollowTheJournalStage)
{
    // Sets the stage and, if given, the cancellation reason; the other facts keep their defaults,
    // so a title can be traced to these two.
    const auto staged = [](const char *stage, std::optional<QString> reason = std::nullopt) {
        Facts facts;
        facts.stage = QString::fromLatin1(stage);
        facts.cancellationReason = std::move(reason);
        return facts;
    };
    // Same stage as the plain launch_requested assertion below, so this flag is what moves the
    // title from "购买结果待确认" to "等待 Apple 确认".
    Facts pendingApple = staged("launch_requested");
    pendingApple.appleAttemptPending = true;
    Facts unresolved = staged("verifying");
    unresolved.hasUnresolved = true;
    EXPECT_EQ(membershipPurchaseResultTitle(staged("intent_creating")), QStringLiteral("订单创建结果待确认"));
    EXPECT_EQ(membershipPurchaseResultTitle(staged("launch_preparing")), QStringLiteral("购买准备结果待确认"));
    EXPECT_EQ(membershipPurchaseResultTitle(staged("cancellation_pending")), QStringLiteral("原订单状态待同步"));
    EXPECT_EQ(membershipPurchaseResultTitle(staged("launch_requested")), QStringLiteral("购买结果待确认"));
    EXPECT_EQ(membershipPurchaseResultTitle(pendingApple), QStringLiteral("等待 Apple 确认"));
    // In the terminal stage the cancellation reason picks the title; without a reason the general
    // "暂时无法购买" is expected.
    EXPECT_EQ(membershipPurchaseResultTitle(staged("terminal", QStringLiteral("apple_purchase_cancelled"))), QStringLiteral("已取消购买"));
    EXPECT_EQ(membershipPurchaseResultTitle(staged("terminal", QStringLiteral("apple_product_unavailable"))), QStringLiteral("本次未发起购买"));
    EXPECT_EQ(membershipPurchaseResultTitle(staged("terminal")), QStringLiteral("暂时无法购买"));
    EXPECT_EQ(membershipPurchaseResultTitle(unresolved), QStringLiteral("原订单状态待确认"));

    // A retry and a held order apply together here. Each is also tested alone below with a
    // different label, which makes it visible which of them was matched.
    Facts retrying = staged("intent_creating");
    retrying.canRetryOriginal = true;
    retrying.holdsOrder = true;
    Facts retryLater = staged("launch_requested");
    retryLater.canRetryOriginal = true;
    Facts held = staged("launch_requested");
    held.holdsOrder = true;
    EXPECT_EQ(membershipExistingActionLabel(retrying), QStringLiteral("重试订单确认")) << "a retry comes before the order";
    EXPECT_EQ(membershipExistingActionLabel(held), QStringLiteral("核对支付结果"));
    EXPECT_EQ(membershipExistingActionLabel(retryLater), QStringLiteral("重试订单确认"));
    // With neither a retry nor a held order the stage decides: launch_preparing names the payment
    // preparation, launch_requested the order result.
    EXPECT_EQ(membershipExistingActionLabel(staged("launch_preparing")), QStringLiteral("核对支付准备"));
    EXPECT_EQ(membershipExistingActionLabel(staged("launch_requested")), QStringLiteral("核对订单结果"));
}

TEST(MembershipCheckoutPageStateTest, TheRouteCycleAndTheRemainingTimeAreRead)
{
    // Short cycle names map to plan codes, and the full code membership_year passes through
    // unchanged. Matching is case-sensitive, so "Year" gives no code, as do an unknown word and an
    // absent cycle.
    const struct {
        std::optional<QString> cycle;
        std::optional<QString> code;
    } cycles[] = {
        { QStringLiteral("month"), QStringLiteral("membership_month") },
        { QStringLiteral("quarter"), QStringLiteral("membership_quarter") },
        { QStringLiteral("year"), QStringLiteral("membership_year") },
        { QStringLiteral("membership_year"), QStringLiteral("membership_year") },
        { QStringLiteral("weekly"), std::nullopt },
        { QStringLiteral("Year"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &c : cycles)
        EXPECT_EQ(MembershipCheckoutState::planCodeForCycle(c.cycle), c.code)
            << c.cycle.value_or(QStringLiteral("(none)")).toStdString();

    using std::chrono::milliseconds;
    // The label is held within 00:00 and 15:00: 20 minutes show as 15:00, minus 5 seconds as
    // 00:00. Part seconds are cut off, so 65,999 ms count as 65 seconds and give 01:05, not 01:06.
    EXPECT_EQ(MembershipCheckoutState::remainingLabel(milliseconds(20 * 60'000)), QStringLiteral("15:00"));
    EXPECT_EQ(MembershipCheckoutState::remainingLabel(milliseconds(-5'000)), QStringLiteral("00:00"));
    EXPECT_EQ(MembershipCheckoutState::remainingLabel(milliseconds(65'999)), QStringLiteral("01:05"));
}

} // namespace
