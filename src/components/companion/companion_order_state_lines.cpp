/*
 * Turns a booking into the plain texts and amounts of its progress panel and its fee panel,
 * without building any widget. Both builders branch on the viewer's role and on exact status
 * codes, and a shared test for the statuses before the service picks the heading, the quote line
 * and the paid row. The results are values that compare by content, so a caller can see whether a
 * newer booking changes a panel.
 */
#include "components/companion/companion_order_state_lines.h"

#include "api/companion/companion_booking.h"
#include "components/companion/companion_formats.h"
#include "viewmodels/companion/companion_order_state.h"

namespace {

// The match is exact and case-sensitive, so an unknown or empty status matches no code and falls
// to the caller's default branch.
bool orderLinesStatusIn(const QString &status, std::initializer_list<const char *> codes)
{
    for (const char *code : codes)
        if (status == QLatin1String(code))
            return true;
    return false;
}

bool orderLinesBeforeService(const QString &status)
{
    return orderLinesStatusIn(status, { "MATCHING", "CANDIDATE_HELD", "AWAITING_PAYMENT" });
}

} // namespace

CompanionOrderLifecycleLines CompanionOrderLifecycleLines::of(const CompanionBooking &booking, Instant now)
{
    CompanionOrderLifecycleLines panel;
    const QString &status = booking.status;
    const bool terminal = companionOrderIsTerminal(booking);
    const bool staff = booking.viewerRole == QLatin1String("provider");
    const bool buyer = booking.viewerRole == QLatin1String("buyer");
    // Terminal is tested first, so a finished order gets the result heading whatever its status
    // code says.
    panel.heading = terminal ? QStringLiteral("订单结果") : orderLinesBeforeService(status) ? QStringLiteral("预约进度") : QStringLiteral("履约进度");
    // For a finished order step stays empty. Otherwise it indexes kSteps: AWAITING_PAYMENT gives
    // 1, "确认人员", and an unlisted status gives -1.
    if (!terminal) {
        if (status == QLatin1String("MATCHING"))
            panel.step = 0;
        else if (orderLinesStatusIn(status, { "CANDIDATE_HELD", "AWAITING_PAYMENT" }))
            panel.step = 1;
        else if (orderLinesStatusIn(status, { "BOOKED", "IN_SERVICE", "AWAITING_COMPLETION" }))
            panel.step = 2;
        else
            panel.step = -1;
    }
    if (orderLinesBeforeService(status) && booking.quoteExpiresAt && !staff)
        panel.lines << QStringLiteral("报价有效至 ") + companionTime(booking.quoteExpiresAt);
    if (booking.quoteExpired && booking.can(QStringLiteral("requote")))
        panel.lines << QStringLiteral("原报价已过期。请重新核算并确认当前费用，确认后将重新匹配服务人员。");
    if (orderLinesStatusIn(status, { "CANDIDATE_HELD", "AWAITING_PAYMENT" }) && booking.holdExpiresAt) {
        // Either the flag or the clock ends the hold. At exactly holdExpiresAt it already counts
        // as over, even while holdExpired is still false.
        if (!booking.holdExpired && now < *booking.holdExpiresAt)
            panel.lines << QStringLiteral("人员保留至 ") + companionTime(booking.holdExpiresAt);
        else
            panel.lines << QStringLiteral("人员保留时间已到，请刷新订单状态");
    }
    // Fallback for a finished order with none of the facts added below. Its conditions mirror
    // those lines, so a new kind of line below needs its test here too; the cancellation reason
    // counts only for the buyer, who alone sees it.
    if (terminal && !booking.serviceStartedAt && !booking.serviceEndedAt && !booking.completedAt && booking.statusReason.isEmpty()
        && !(buyer && !booking.cancellationReason.isEmpty()))
        panel.lines << QStringLiteral("订单状态：") + companionOrderState(booking).title;
    if (booking.serviceStartedAt)
        panel.lines << QStringLiteral("实际开始 ") + companionTime(booking.serviceStartedAt);
    if (booking.serviceEndedAt)
        panel.lines << QStringLiteral("实际结束 ") + companionTime(booking.serviceEndedAt);
    if (booking.completedAt)
        panel.lines << QStringLiteral("完成时间 ") + companionTime(booking.completedAt);
    if (!booking.statusReason.isEmpty())
        panel.lines << booking.statusReason;
    if (!booking.cancellationReason.isEmpty() && buyer)
        panel.lines << QStringLiteral("取消原因：") + booking.cancellationReason;
    panel.openDispute = booking.hasOpenDispute();
    if (booking.workflow != QLatin1String("scheduled_service_v1"))
        panel.unsupported = QStringLiteral("当前版本暂不支持此类订单的操作，可保留查看记录或联系平台。");
    return panel;
}

QString CompanionBookingCost::amountText() const
{
    return negative ? QStringLiteral("-") + companionMoney(minor) : companionMoney(minor);
}

CompanionBookingFees CompanionBookingFees::of(const CompanionBooking &booking)
{
    CompanionBookingFees fees;
    // Returns before any row is added, so staff never receive the buyer's prices.
    if (booking.viewerRole == QLatin1String("provider")) {
        fees.providerIncome = QStringLiteral("约定服务报酬 ") + companionMoney(booking.providerIncomeMinor);
        return fees;
    }
    fees.rows << CompanionBookingCost { QStringLiteral("服务费用"), booking.totalMinor };
    // The discount is the difference, kept positive and flagged negative: 30000 total and 25000
    // payable give 5000 fen shown with a minus.
    if (booking.totalMinor != booking.payableMinor)
        fees.rows << CompanionBookingCost { QStringLiteral("优惠抵扣"), booking.totalMinor - booking.payableMinor, true };
    fees.rows << CompanionBookingCost { companionOrderIsTerminal(booking) ? QStringLiteral("订单约定金额") : QStringLiteral("订单应付合计"),
        booking.payableMinor, false, true };
    // A paid amount of zero shows only once the status has left the early ones: AWAITING_PAYMENT
    // hides it, BOOKED shows it.
    if (booking.paidMinor && (*booking.paidMinor > 0 || !orderLinesBeforeService(booking.status)))
        fees.rows << CompanionBookingCost { QStringLiteral("累计支付"), *booking.paidMinor };
    if (booking.refundedMinor && *booking.refundedMinor > 0)
        fees.rows << CompanionBookingCost { QStringLiteral("已退金额"), *booking.refundedMinor };
    if (booking.pendingRefundMinor && *booking.pendingRefundMinor > 0)
        fees.rows << CompanionBookingCost { QStringLiteral("退款处理中"), *booking.pendingRefundMinor };
    return fees;
}
