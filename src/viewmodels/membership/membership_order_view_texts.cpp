#include "viewmodels/membership/membership_order_view_texts.h"

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_order.h"
#include "viewmodels/membership/membership_purchase_controller.h"

#include <algorithm>

namespace MembershipOrderTexts {

QString money(const std::optional<MembershipMoney> &amount)
{
    if (!amount)
        return QStringLiteral("金额信息待同步");
    const qint64 whole = amount->minorUnits / 100;
    const qint64 cents = amount->minorUnits % 100;
    return amount->currency + u' ' + QString::number(whole) + u'.' + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString purchaseState(MembershipOrderState state)
{
    switch (state) {
    case MembershipOrderState::awaitingPayment: return QStringLiteral("待付款");
    case MembershipOrderState::paymentProcessing: return QStringLiteral("支付处理中");
    case MembershipOrderState::paymentUncertain: return QStringLiteral("支付结果待核对");
    case MembershipOrderState::entitlementProcessing: return QStringLiteral("权益开通处理中");
    case MembershipOrderState::succeeded: return QStringLiteral("购买成功");
    case MembershipOrderState::closedUnpaid: return QStringLiteral("已关闭（确认未付款）");
    }
    return QStringLiteral("支付结果待核对");
}

QString order(const MembershipPurchaseOrder &order)
{
    switch (order.refund) {
    case RefundState::pending: return QStringLiteral("退款处理中，结果待确认");
    case RefundState::unknown: return QStringLiteral("退款结果待核对");
    case RefundState::partial: return QStringLiteral("部分退款已确认");
    case RefundState::refunded: return QStringLiteral("已退款");
    case RefundState::revoked: return QStringLiteral("原购买已撤销");
    case RefundState::none: break;
    }
    if (order.kind == OrderKind::freeTrial) {
        switch (order.progress()) {
        case OrderProgress::delivered: return QStringLiteral("试用权益已入账");
        case OrderProgress::trialPendingDelivery: return QStringLiteral("试用已核验 · 权益待生效");
        case OrderProgress::revoked: return QStringLiteral("原试用已撤销");
        default: return QStringLiteral("试用结果待核对");
        }
    }
    return purchaseState(order.purchaseState());
}

QString product(const QString &productId)
{
    if (productId == QLatin1String("membership_month"))
        return QStringLiteral("月会员");
    if (productId == QLatin1String("membership_quarter"))
        return QStringLiteral("季会员");
    if (productId == QLatin1String("membership_year"))
        return QStringLiteral("年会员");
    return QStringLiteral("会员购买");
}

QString channel(PaymentChannel channel)
{
    switch (channel) {
    case PaymentChannel::appleIap: return QStringLiteral("Apple");
    case PaymentChannel::wechatApp: return QStringLiteral("微信支付");
    case PaymentChannel::alipayApp: return QStringLiteral("支付宝");
    }
    return QStringLiteral("Apple");
}

QString remainingTime(std::chrono::milliseconds remaining)
{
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
    if (heldByCoordinator(controller, order) && controller.ownsOrderDisplay(order.orderId)) {
        if (const std::optional<MembershipOrderState> live = controller.purchaseState())
            return *live;
    }
    return order.purchaseState();
}

QString displayTitle(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order)
{
    if (!plainPurchase(order))
        return MembershipOrderTexts::order(order);
    return purchaseState(displayState(controller, order));
}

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
        if (held && controller.originalPaymentWindowExpired())
            return QStringLiteral("原订单已不能再次发起付款，但原付款结果仍待确认。请继续核对原订单，不要重复付款。");
        return QStringLiteral("暂时无法确认本次订单结果，请先核对，不要重新付款。");
    case MembershipOrderState::paymentProcessing:
        return QStringLiteral("本次购买仍在处理，请先核对支付结果，不要再次付款。");
    case MembershipOrderState::awaitingPayment: {
        const std::optional<std::chrono::milliseconds> remaining = controller.coordinator().originalPaymentRemaining();
        if (!held || !remaining)
            return QStringLiteral("请先核对原购买确认内容及当前购买条件，再继续原单付款。");
        if (controller.originalPaymentWindowExpired())
            return QStringLiteral("原订单续付时间已结束，请核对最新状态后再操作。");
        return QStringLiteral("原订单可在剩余 ") + remainingTime(*remaining) + QStringLiteral(" 内继续付款。超过时间需重新购买。");
    }
    }
    return QStringLiteral("暂时无法确认本次订单结果，请先核对，不要重新付款。");
}

} // namespace MembershipOrderTexts
