/*
 * Maps money, order states, plan codes and payment channels to display text, with a fallback text
 * where nothing matches. An order's label combines several sources: the refund state comes first,
 * then the progress of a trial, then the purchase state. A channel's wire text is turned into the
 * enum value before it is named, so both forms share one set of names.
 */
#include "api/membership/membership_order_labels.h"

#include "api/membership/membership_purchase_order.h"

QString membershipMoneyLabel(const std::optional<MembershipMoney> &money)
{
    if (!money)
        return QStringLiteral("金额信息待同步");
    // Integer arithmetic keeps the amount exact: 1805 minor units give 18 and 5, and padding the
    // second part to two digits makes "18.05".
    const qint64 whole = money->minorUnits / 100;
    const qint64 cents = money->minorUnits % 100;
    return money->currency + QLatin1Char(' ') + QString::number(whole) + QLatin1Char('.')
        + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString membershipPurchaseStateLabel(MembershipOrderState state)
{
    switch (state) {
    case MembershipOrderState::awaitingPayment:
        return QStringLiteral("待付款");
    case MembershipOrderState::paymentProcessing:
        return QStringLiteral("支付处理中");
    case MembershipOrderState::paymentUncertain:
        return QStringLiteral("支付结果待核对");
    case MembershipOrderState::entitlementProcessing:
        return QStringLiteral("权益开通处理中");
    case MembershipOrderState::succeeded:
        return QStringLiteral("购买成功");
    case MembershipOrderState::closedUnpaid:
        return QStringLiteral("已关闭（确认未付款）");
    }
    // Reached by a state that no case names; it reads as unverified, neither paid nor unpaid.
    return QStringLiteral("支付结果待核对");
}

QString membershipOrderLabel(const MembershipPurchaseOrder &order)
{
    // A refund outranks the rest: a delivered trial with a pending refund shows the refund text.
    // Only none goes on to the checks below.
    switch (order.refund) {
    case RefundState::pending:
        return QStringLiteral("退款处理中，结果待确认");
    case RefundState::unknown:
        return QStringLiteral("退款结果待核对");
    case RefundState::partial:
        return QStringLiteral("部分退款已确认");
    case RefundState::refunded:
        return QStringLiteral("已退款");
    case RefundState::revoked:
        return QStringLiteral("原购买已撤销");
    case RefundState::none:
        break;
    }
    if (order.kind == OrderKind::freeTrial) {
        // Three outcomes have trial wording of their own; other progress values, such as
        // quarantined, fall to the default and read as still to be verified.
        switch (order.progress()) {
        case OrderProgress::delivered:
            return QStringLiteral("试用权益已入账");
        case OrderProgress::trialPendingDelivery:
            return QStringLiteral("试用已核验 · 权益待生效");
        case OrderProgress::revoked:
            return QStringLiteral("原试用已撤销");
        default:
            return QStringLiteral("试用结果待核对");
        }
    }
    return membershipPurchaseStateLabel(order.purchaseState());
}

QString membershipProductTitle(const QString &productId)
{
    if (productId == QLatin1String("membership_month"))
        return QStringLiteral("月会员");
    if (productId == QLatin1String("membership_quarter"))
        return QStringLiteral("季会员");
    if (productId == QLatin1String("membership_year"))
        return QStringLiteral("年会员");
    return QStringLiteral("会员购买");
}

QString membershipChannelName(PaymentChannel channel)
{
    switch (channel) {
    case PaymentChannel::appleIap:
        return QStringLiteral("Apple");
    case PaymentChannel::wechatApp:
        return QStringLiteral("微信支付");
    case PaymentChannel::alipayApp:
        return QStringLiteral("支付宝");
    }
    return QStringLiteral("Apple");
}

QString membershipChannelNameOfWire(const QString &wire)
{
    // A channel added to this table is recognised here at once, but it also needs a case in
    // membershipChannelName, or it gets that function's fallback name.
    for (const auto &[channel, text] : MembershipPurchaseWire::kPaymentChannels) {
        if (wire == QLatin1String(text))
            return membershipChannelName(channel);
    }
    return QStringLiteral("待同步");
}
