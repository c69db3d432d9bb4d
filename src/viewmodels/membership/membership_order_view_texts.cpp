/*
 * Turns one order and the controller's live facts into a display state and an explanatory
 * sentence. Live facts apply when the coordinator holds this very order, matched by order id;
 * otherwise the order's own fields decide. Nothing is stored here, so a text with remaining time
 * is correct for the moment of the call.
 */
#include "viewmodels/membership/membership_order_view_texts.h"

#include "api/membership/membership_purchase_order.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

#include <algorithm>

namespace MembershipOrderTexts {

QString remainingTime(std::chrono::milliseconds remaining)
{
    // Fractions of a second are cut off: 65,900 ms gives 65 and "01:05". A negative rest gives
    // "00:00", and twenty minutes is capped at 900 seconds, "15:00".
    const qint64 seconds = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, 900);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool plainPurchase(const MembershipPurchaseOrder &order)
{
    return order.kind == OrderKind::paidPurchase && order.refund == RefundState::none;
}

namespace {

bool heldByCoordinator(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order)
{
    const std::optional<MembershipPurchaseOrder> &held = controller.coordinator().state().order;
    return held && held->orderId == order.orderId;
}

} // namespace

MembershipOrderState displayState(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order)
{
    // Holding the order is not enough: the controller must also own its display, and a live state
    // must exist. If one of these is missing, the order's own state is the answer.
    if (heldByCoordinator(controller, order) && controller.availability().ownsOrderDisplay(order.orderId)) {
        if (const std::optional<MembershipOrderState> live = controller.availability().purchaseState())
            return *live;
    }
    return order.purchaseState();
}

// Refund and trial are settled before the state is looked at, so a refunded order that is also
// closed gets the refund text.
QString stateMessage(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order,
    MembershipOrderState state)
{
    if (order.refund != RefundState::none)
        return QStringLiteral("请按本单退款与权益记录核对。退款申请不代表到账，也不会自动改变其他购买的权益。");
    if (order.kind == OrderKind::freeTrial) {
        return order.delivery == DeliveryState::delivered
            ? QStringLiteral("本次试用权益已入账，请在会员中心查看有效期。")
            : QStringLiteral("试用记录仍在核验或开通，请核对本单结果，不要重复提交。");
    }
    const bool held = heldByCoordinator(controller, order);
    switch (state) {
    case MembershipOrderState::closedUnpaid:
        return QStringLiteral("原订单已关闭，不能继续付款。请重新核对购买条件后购买。");
    case MembershipOrderState::succeeded:
        return QStringLiteral("本次购买权益已入账，可在会员中心查看权益与有效期。");
    case MembershipOrderState::entitlementProcessing:
        return QStringLiteral("已收到本次交易信息，权益正在核验或开通，请勿重复付款。");
    case MembershipOrderState::paymentUncertain:
        if (held && controller.availability().originalPaymentWindowExpired())
            return QStringLiteral("原订单已不能再次发起付款，但原付款结果仍待确认。请继续核对原订单，不要重复付款。");
        return QStringLiteral("暂时无法确认本次订单结果，请先核对，不要重新付款。");
    case MembershipOrderState::paymentProcessing:
        return QStringLiteral("本次购买仍在处理，请先核对支付结果，不要再次付款。");
    case MembershipOrderState::awaitingPayment: {
        const std::optional<std::chrono::milliseconds> remaining = controller.coordinator().store().originalPaymentRemaining();
        // The remaining time belongs to the coordinator's original, so it says nothing about an
        // order that is not held.
        if (!held || !remaining)
            return QStringLiteral("请先核对原购买确认内容及当前购买条件，再继续原单付款。");
        if (controller.availability().originalPaymentWindowExpired())
            return QStringLiteral("原订单续付时间已结束，请核对最新状态后再操作。");
        return QStringLiteral("原订单可在剩余 ") + remainingTime(*remaining) + QStringLiteral(" 内继续付款。超过时间需重新购买。");
    }
    }
    // A state without a case above gets the same cautious text as an uncertain payment.
    return QStringLiteral("暂时无法确认本次订单结果，请先核对，不要重新付款。");
}

} // namespace MembershipOrderTexts
