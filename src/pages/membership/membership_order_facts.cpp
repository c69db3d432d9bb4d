/*
 * Turns one purchase order into caption and value rows and lays them out in a card. The
 * verification, delivery and refund states are each worded by their own helper, rowsOf puts the
 * wording together with dates and amounts, and the constructor draws the result. The widget keeps
 * only the finished texts, so a changed order needs a new widget. A separate function at the end
 * picks the order's one-line title.
 */
#include "pages/membership/membership_order_facts.h"

#include "api/membership/membership_purchase_order.h"
#include "api/membership/membership_status.h"
#include "components/common/nuvo_label.h"
#include "components/membership/membership_card.h"
#include "api/membership/membership_order_labels.h"
#include "components/membership/membership_shared_views.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/membership_order_view_texts.h"
#include "viewmodels/membership/membership_purchase_controller.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only the three settled states get wording of their own; every other state reads as a result
// still to be verified. A verified free trial is worded as a trial transaction, so it never claims
// a payment.
QString verificationText(const MembershipPurchaseOrder &order)
{
    switch (order.verification) {
    case VerificationState::verified:
        return order.kind == OrderKind::freeTrial ? QStringLiteral("免费试用交易已核验") : QStringLiteral("付款已核验");
    case VerificationState::closed: return QStringLiteral("订单已确认关闭");
    case VerificationState::failed: return QStringLiteral("购买已确认失败");
    default: return QStringLiteral("结果待核验");
    }
}

// The switch has no default, which lets a compiler warn when an enumerator is added. The return
// after it covers a value outside the enum and reads as not started.
QString deliveryText(DeliveryState delivery)
{
    switch (delivery) {
    case DeliveryState::notStarted: return QStringLiteral("尚未开始");
    case DeliveryState::pending: return QStringLiteral("权益开通中");
    case DeliveryState::delivered: return QStringLiteral("权益已交付");
    case DeliveryState::retrying: return QStringLiteral("权益交付待重试");
    case DeliveryState::quarantined: return QStringLiteral("权益交付需要核对");
    }
    return QStringLiteral("尚未开始");
}

// A value outside the enum falls through to the unconfirmed wording, not to "no refund", so an
// unexpected state does not hide a refund.
QString refundText(RefundState refund)
{
    switch (refund) {
    case RefundState::none: return QStringLiteral("无退款记录");
    case RefundState::pending: return QStringLiteral("处理中，尚未确认到账");
    case RefundState::unknown: return QStringLiteral("结果待确认");
    case RefundState::partial: return QStringLiteral("部分退款已核验");
    case RefundState::refunded: return QStringLiteral("退款已核验");
    case RefundState::revoked: return QStringLiteral("撤销已核验");
    }
    return QStringLiteral("结果待确认");
}

} // namespace

QList<std::pair<QString, QString>> MembershipOrderFacts::rowsOf(const MembershipPurchaseOrder &order)
{
    QList<std::pair<QString, QString>> rows;
    // The order number must stay the first row: the constructor puts the copy button under index
    // 0.
    rows.append({ QStringLiteral("订单编号"), order.orderId });
    rows.append({ QStringLiteral("创建于"), membershipDate(order.createdAt) });
    rows.append({ QStringLiteral("支付状态"), verificationText(order) });
    rows.append({ QStringLiteral("交付状态"), deliveryText(order.delivery) });
    rows.append({ QStringLiteral("退款状态"), refundText(order.refund) });
    rows.append({ order.kind == OrderKind::freeTrial ? QStringLiteral("本次免费试用") : QStringLiteral("原实付"), membershipMoneyLabel(order.amount) });
    // Any refund state but none adds this row, pending and unknown included, so an order has nine
    // rows without a refund and ten with one.
    if (order.refund != RefundState::none)
        rows.append({ QStringLiteral("已核验退款金额"), membershipMoneyLabel(order.refundedAmount) });
    rows.append({ QStringLiteral("原交付区间"),
        order.originalInterval
            ? membershipDate(order.originalInterval->start) + QStringLiteral(" — ") + membershipDate(order.originalInterval->end)
            : QStringLiteral("待同步") });
    // Three cases: an unset value means not yet verified, true means in force, and false means no
    // cover now. Testing only the inner value would read an unset optional.
    rows.append({ QStringLiteral("本单当前权益"),
        !order.sourceActive ? QStringLiteral("待核验")
        : *order.sourceActive ? QStringLiteral("当前有效")
                              : QStringLiteral("当前无覆盖，原时段与记录保留") });
    rows.append({ QStringLiteral("最后同步"), membershipDate(order.serverTime) });
    return rows;
}

// Heading and rows are computed once from the order, which is not referenced afterwards and need
// not outlive the call. The accessors return the same texts that are drawn.
MembershipOrderFacts::MembershipOrderFacts(const MembershipPurchaseOrder &order, std::function<void()> onCopy, QWidget *parent)
    : QWidget(parent)
    , m_heading(membershipProductTitle(order.productId) + QStringLiteral(" · ") + membershipChannelName(order.channel))
    , m_rows(rowsOf(order))
{
    setObjectName(QStringLiteral("membership-order-facts"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const NuvoTheme theme = NuvoTheme::light();
    auto *heading = new NuvoLabel(m_heading);
    heading->setFont(theme.text(NuvoTextRole::TitleMedium).font);
    heading->setWordWrap(true);
    column->addWidget(heading);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        column->addWidget(new MembershipFact(m_rows[i].first, m_rows[i].second));
        if (i == 0) {
            m_copy = new QPushButton(QStringLiteral("复制订单编号"));
            m_copy->setObjectName(QStringLiteral("membership-order-copy"));
            NuvoTheme::setButtonKind(m_copy, NuvoButtonKind::Text);
            // The callback is copied into the connection and may be empty, in which case a click
            // does nothing.
            connect(m_copy, &QPushButton::clicked, this, [onCopy] {
                if (onCopy)
                    onCopy();
            });
            column->addWidget(m_copy, 0, Qt::AlignLeft);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MembershipCard(inner));
}

QString membershipOrderDisplayTitle(const MembershipPurchaseController &controller, const MembershipPurchaseOrder &order)
{
    // The controller is consulted only for a plain purchase; any other order is titled from its
    // own data.
    if (!MembershipOrderTexts::plainPurchase(order))
        return membershipOrderLabel(order);
    return membershipPurchaseStateLabel(MembershipOrderTexts::displayState(controller, order));
}
