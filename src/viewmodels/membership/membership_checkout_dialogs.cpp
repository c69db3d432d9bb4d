/*
 * Turns the state of an existing purchase into the words and actions shown for it.
 * MembershipCheckoutOrderFacts::of copies what is needed from the controller, its coordinator and
 * the purchase record into plain values. The dialog, title and button label functions then decide
 * from those values alone, without asking the controller again. The dialog and label functions
 * take the first case that fits, so the order of their tests is part of the rule: moving one
 * changes which message wins when several facts hold.
 */
#include "viewmodels/membership/membership_checkout_dialogs.h"

#include "services/payment/purchase_coordinator.h"
#include "services/payment/purchase_journal.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

namespace {

using Action = MembershipCheckoutDialogAction;

constexpr QStringView kDialogUnderstood = u"我知道了";
constexpr QLatin1StringView kStageIntentCreating("intent_creating");
constexpr QLatin1StringView kStageLaunchPreparing("launch_preparing");

MembershipCheckoutDialog checkoutDialog(
    QString title, QString text, QString primary, Action primaryAction, std::optional<QString> secondary, Action secondaryAction)
{
    return { std::move(title), std::move(text), std::move(primary), primaryAction, std::move(secondary), secondaryAction };
}

// Only launch_preparing speaks of preparing the payment; a retry in another stage is worded as
// confirming the order.
QString retryLabel(const MembershipCheckoutOrderFacts &facts)
{
    return facts.stage == kStageLaunchPreparing ? QStringLiteral("重试支付准备") : QStringLiteral("重试订单确认");
}

// Being closed unpaid is not enough: while the store holds something unresolved, a new purchase
// must not be offered, and the later cases ask the user to check instead.
bool closedWithoutRecord(const MembershipCheckoutOrderFacts &facts)
{
    return facts.purchaseState == MembershipOrderState::closedUnpaid && !facts.hasUnresolved;
}

// Only the wording depends on whether a new purchase may start now; the dialog's action is
// repurchase either way.
QString repurchaseLabel(const MembershipCheckoutOrderFacts &facts)
{
    return facts.canStartNewPurchaseAfterClosed ? QStringLiteral("重新购买") : QStringLiteral("重新核对购买条件");
}

} // namespace

// The copy does not follow later changes, so take new facts after a wait before choosing a text.
MembershipCheckoutOrderFacts MembershipCheckoutOrderFacts::of(const MembershipPurchaseController &controller)
{
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const std::optional<PurchaseJournalRecord> &record = coordinator.state().record;
    MembershipCheckoutOrderFacts facts;
    facts.pendingRestore = controller.availability().hasPendingRestore();
    facts.knownCancellation = coordinator.store().hasKnownCancellation();
    // Either source is enough: the store's last attempt outcome or the reason kept in the record,
    // so the fact also holds when only the record carries it.
    facts.attemptNotStarted = coordinator.store().lastAttemptOutcome() == PurchaseAttemptOutcome::notStarted
        || (record && record->cancellationReason == QStringLiteral("apple_purchase_not_started"));
    facts.canRetryOriginal = controller.availability().canRetryOriginal();
    facts.canStartNewPurchaseAfterClosed = controller.availability().canStartNewPurchaseAfterClosed();
    facts.hasUnresolved = coordinator.store().hasUnresolved();
    facts.holdsOrder = coordinator.state().order.has_value();
    facts.recordNeedsReview = controller.availability().purchaseRecordNeedsReview();
    facts.associationRejected = controller.availability().purchaseAssociationRejected();
    facts.associationUnconfirmed = controller.availability().purchaseAssociationUnconfirmed();
    facts.windowExpired = controller.availability().originalPaymentWindowExpired();
    // This one asks the store and is limited to iOS, while appleAttemptPending below comes from
    // the record on whichever platform. The dialog and label use the first, the title the second.
    facts.applePending = controller.context().platform == MembershipPlatform::ios && coordinator.store().hasApplePendingRequest();
    facts.appleAttemptPending = record && record->applePendingAttemptId.has_value();
    facts.purchaseState = controller.availability().purchaseState();
    facts.stage = record ? record->stage : QString();
    facts.cancellationReason = record ? record->cancellationReason : std::nullopt;
    return facts;
}

// Cases run from the most settled knowledge to the least: restore and cancellation first, then
// known order states, then an ended payment window, and last the results nobody could confirm.
// None of these primary actions pays directly; a new purchase is offered only for a closed order
// with nothing unresolved.
MembershipCheckoutDialog membershipExistingOrderDialog(const MembershipCheckoutOrderFacts &facts)
{
    const QString check = QStringLiteral("核对支付结果");
    if (facts.pendingRestore)
        return checkoutDialog(QStringLiteral("恢复结果待核对"),
            QStringLiteral("暂时无法确认本次恢复结果，请核对原恢复操作。没有查到记录不代表原付款已取消。"),
            QStringLiteral("查看恢复购买"), Action::openRestore, kDialogUnderstood.toString(), Action::none);
    // Has to come before the plain cancellation below, which would otherwise also catch an attempt
    // that never started and tell the user a payment was cancelled.
    if (facts.knownCancellation && facts.attemptNotStarted)
        return checkoutDialog(QStringLiteral("本次未发起付款"),
            QStringLiteral("本次未向 Apple 发起新的购买，原订单状态尚待同步。请先同步订单状态后再继续。"),
            QStringLiteral("同步取消结果"), Action::checkOrder, kDialogUnderstood.toString(), Action::none);
    if (facts.knownCancellation)
        return checkoutDialog(QStringLiteral("取消结果待同步"),
            QStringLiteral("本次付款已取消，原订单状态尚待同步。同步完成前请勿再次付款。"), QStringLiteral("同步取消结果"),
            Action::checkOrder, kDialogUnderstood.toString(), Action::none);
    // Tested before the expired window, so an order that was paid is not reported as expired once
    // its time has passed.
    if (facts.purchaseState == MembershipOrderState::succeeded)
        return facts.recordNeedsReview
            ? checkoutDialog(QStringLiteral("购买成功，记录待核对"),
                QStringLiteral("本次购买权益已入账，原订单记录仍待核对。请勿重复付款，可在会员中心查看权益。"),
                QStringLiteral("返回会员中心"), Action::openCenter, QStringLiteral("查看购买记录"), Action::openOrders)
            : checkoutDialog(QStringLiteral("购买成功"), QStringLiteral("本次购买权益已入账，可在会员中心查看权益与有效期。"),
                QStringLiteral("返回会员中心"), Action::openCenter, QStringLiteral("查看购买记录"), Action::openOrders);
    // Here an expired window leads to a new purchase, because nothing is unresolved. The same
    // expiry with a payment still open falls to the later window test, which asks the user to
    // check and not pay again.
    if (closedWithoutRecord(facts))
        return facts.windowExpired
            ? checkoutDialog(QStringLiteral("原订单已过期"),
                QStringLiteral("原订单已超过15分钟续付时间，且已确认没有未决付款。请重新确认套餐、价格和协议后购买。"),
                repurchaseLabel(facts), Action::repurchase, QStringLiteral("暂不购买"), Action::none)
            : checkoutDialog(QStringLiteral("原订单已关闭"),
                QStringLiteral("原订单已确认未付款并关闭。请重新确认套餐、价格和协议后购买。"), repurchaseLabel(facts),
                Action::repurchase, QStringLiteral("暂不购买"), Action::none);
    // Stands before the window test too: once the transaction has arrived, the payment time left
    // no longer matters.
    if (facts.purchaseState == MembershipOrderState::entitlementProcessing)
        return checkoutDialog(QStringLiteral("权益开通结果待核对"),
            QStringLiteral("已收到本次交易信息，权益开通结果仍待确认。请核对开通结果，不要再次付款。"),
            QStringLiteral("核对开通结果"), Action::checkOrder, kDialogUnderstood.toString(), Action::none);
    if (facts.windowExpired)
        return facts.applePending
            ? checkoutDialog(QStringLiteral("续付时间已结束"),
                QStringLiteral("原订单已不能再次发起付款，但原付款仍在等待 Apple 确认。请核对支付结果，不要重新购买。"), check,
                Action::checkOrder, kDialogUnderstood.toString(), Action::none)
            : checkoutDialog(QStringLiteral("续付时间已结束"),
                QStringLiteral("原订单已不能再次发起付款，但原付款结果仍待确认。请继续核对原订单，不要重复付款。"), check,
                Action::checkOrder, kDialogUnderstood.toString(), Action::none);
    // Reached only while the window has not expired, so the original order can still be paid after
    // its price is checked again.
    if (facts.purchaseState == MembershipOrderState::awaitingPayment)
        return checkoutDialog(QStringLiteral("请重新确认购买"),
            QStringLiteral("请核对原订单的套餐、价格和协议后继续付款，原订单有效时间不会延长。"), QStringLiteral("重新核对价格"),
            Action::refreshPrices, kDialogUnderstood.toString(), Action::none);
    if (facts.associationRejected || facts.associationUnconfirmed)
        return checkoutDialog(QStringLiteral("原订单仍需核对"),
            QStringLiteral("已核对到购买记录，当前原订单仍需确认。请查看购买记录和会员有效期，不要重复付款。"),
            QStringLiteral("查看购买记录"), Action::openOrders, kDialogUnderstood.toString(), Action::none);
    // The label comes from the shared function, but the action is chosen here. Restore,
    // cancellation and settled states are already ruled out, so the label is a retry or a check:
    // with no order held, stage intent_creating and a retry allowed it reads "重试订单确认", and the
    // action is checkOrder unless Apple's answer is pending.
    if (!facts.holdsOrder || facts.stage == kStageLaunchPreparing)
        return checkoutDialog(QStringLiteral("订单结果待核对"),
            QStringLiteral("暂时无法确认本次订单处理结果，请先核对原订单，不要重新发起购买。"), membershipExistingActionLabel(facts),
            facts.applePending ? Action::openProgress : Action::checkOrder, kDialogUnderstood.toString(), Action::none);
    if (facts.applePending)
        return checkoutDialog(QStringLiteral("等待 Apple 确认"),
            QStringLiteral("本次购买仍需 Apple 完成确认。请先核对支付结果，不要再次付款。"), QStringLiteral("查看进度"),
            Action::openProgress, kDialogUnderstood.toString(), Action::none);
    // What remains is a held order whose payment result is unknown, so the text says that a
    // network error or leaving the page does not mean the payment was cancelled.
    return checkoutDialog(QStringLiteral("支付结果待核对"),
        QStringLiteral("暂时无法确认本次付款结果。网络异常或离开页面不代表付款已取消，请先核对原订单。"), check,
        Action::checkOrder, QStringLiteral("稍后核对"), Action::none);
}

// Goes by the record's stage rather than the order's state, so it can name the step at which the
// purchase stopped.
QString membershipPurchaseResultTitle(const MembershipCheckoutOrderFacts &facts)
{
    if (facts.stage == kStageIntentCreating)
        return QStringLiteral("订单创建结果待确认");
    if (facts.stage == kStageLaunchPreparing)
        return QStringLiteral("购买准备结果待确认");
    if (facts.stage == QLatin1String(PurchaseJournalStage::kCancellationPending))
        return QStringLiteral("原订单状态待同步");
    if (facts.stage == QLatin1String(PurchaseJournalStage::kLaunchRequested))
        return facts.appleAttemptPending ? QStringLiteral("等待 Apple 确认") : QStringLiteral("购买结果待确认");
    // With a reason, one other than apple_purchase_cancelled reads as a purchase that was not
    // started. A terminal record without a reason falls through to the general titles.
    if (facts.stage == QLatin1String(PurchaseJournalStage::kTerminal) && facts.cancellationReason)
        return *facts.cancellationReason == QStringLiteral("apple_purchase_cancelled") ? QStringLiteral("已取消购买")
                                                                                         : QStringLiteral("本次未发起购买");
    return facts.hasUnresolved ? QStringLiteral("原订单状态待确认") : QStringLiteral("暂时无法购买");
}

// Follows the same priorities as the dialog, so the button and the dialog do not contradict each
// other on a restore or a cancellation.
QString membershipExistingActionLabel(const MembershipCheckoutOrderFacts &facts)
{
    if (facts.pendingRestore)
        return QStringLiteral("查看恢复购买");
    if (facts.knownCancellation)
        return QStringLiteral("同步取消结果");
    // In these two early stages a permitted retry wins even when an order is held. In a later
    // stage a held order is checked first, and the retry further down applies only when none is
    // held.
    if (facts.canRetryOriginal && (facts.stage == kStageIntentCreating || facts.stage == kStageLaunchPreparing))
        return retryLabel(facts);
    if (facts.purchaseState == MembershipOrderState::entitlementProcessing
        || facts.purchaseState == MembershipOrderState::succeeded)
        return QStringLiteral("核对开通结果");
    if (closedWithoutRecord(facts))
        return repurchaseLabel(facts);
    if (facts.holdsOrder)
        return QStringLiteral("核对支付结果");
    if (facts.canRetryOriginal)
        return retryLabel(facts);
    return facts.stage == kStageLaunchPreparing ? QStringLiteral("核对支付准备") : QStringLiteral("核对订单结果");
}
