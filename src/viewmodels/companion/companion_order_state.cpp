/*
 * Turns a booking's status and viewer role into the icon and wording that the order views show.
 * The functions hold no state and read just the booking passed in, so calls can come in any order
 * and give the same answer for the same booking. The state text is chosen by status first and then
 * worded for the viewer, while the page title looks at the role first and at the status for the
 * buyer side alone. Codes are compared as exact, case-sensitive strings, and an unknown one ends
 * in a neutral fallback rather than an error.
 */
#include "viewmodels/companion/companion_order_state.h"

#include "api/companion/companion_booking.h"

namespace {

enum class OrderViewer { buyerSide, staff, delegate };

// Any role other than the two tested, an empty one included, counts as the buyer side. A further
// role therefore gets the buyer's wording, such as the request to pay, until it has a branch here.
OrderViewer orderViewerOf(const CompanionBooking &booking)
{
    if (booking.viewerRole == QLatin1String("provider"))
        return OrderViewer::staff;
    if (booking.viewerRole == QLatin1String("delegate"))
        return OrderViewer::delegate;
    return OrderViewer::buyerSide;
}

// Compares the status with each code in turn and stops at the first match; an empty list gives
// false.
bool orderStatusIn(const QString &status, std::initializer_list<const char *> codes)
{
    for (const char *code : codes)
        if (status == QLatin1String(code))
            return true;
    return false;
}

} // namespace

CompanionOrderState companionOrderState(const CompanionBooking &booking)
{
    const QString &status = booking.status;
    const OrderViewer viewer = orderViewerOf(booking);
    // A delegate makes both flags false, so the branches below decide which wording it shares:
    // that of staff where they test buyerSide, that of the buyer where they test staff.
    const bool buyerSide = viewer == OrderViewer::buyerSide;
    const bool staff = viewer == OrderViewer::staff;
    if (status == QLatin1String("MATCHING"))
        return { CompanionOrderIcon::search, QStringLiteral("正在寻找合适的服务人员"),
            buyerSide ? QStringLiteral("人员接单后，你可查看资料并确认。") : QStringLiteral("人员接单后，由购买人查看资料并确认。") };
    // The one status with three wordings. Staff are tested first, then everyone else who is not
    // the buyer, which leaves the delegate; the buyer's text comes last.
    if (status == QLatin1String("CANDIDATE_HELD")) {
        if (staff)
            return { CompanionOrderIcon::personSearch, QStringLiteral("已抢占，等待用户确认"), QStringLiteral("当前尚未形成已付款预约。") };
        if (!buyerSide)
            return { CompanionOrderIcon::personSearch, QStringLiteral("等待购买人确认服务人员"), QStringLiteral("人员选择和付款由购买人完成。") };
        return { CompanionOrderIcon::personSearch, QStringLiteral("已有人员接单，请确认"),
            QStringLiteral("确认人员后进入付款，支付结果核验后预约生效。") };
    }
    if (status == QLatin1String("AWAITING_PAYMENT"))
        return buyerSide ? CompanionOrderState { CompanionOrderIcon::wallet, QStringLiteral("待付款"),
                               QStringLiteral("核对费用后完成付款，支付结果以平台核验为准。") }
                         : CompanionOrderState { CompanionOrderIcon::wallet, QStringLiteral("等待用户付款"),
                               QStringLiteral("由购买人完成付款，付款确认前预约尚未生效。") };
    // Title and hint are chosen independently: the title by service type, the hint by viewer. A
    // "shanghai_disney" booking seen by staff pairs the travel title with the hint about the start
    // code.
    if (status == QLatin1String("BOOKED"))
        return { CompanionOrderIcon::calendarTick,
            booking.serviceType == QLatin1String("shanghai_disney") ? QStringLiteral("已预约 · 待出行") : QStringLiteral("已预约 · 待服务"),
            staff ? QStringLiteral("按约定时间到场，与现场联系人核验开始码后开始服务。") : QStringLiteral("出发前请沟通集合位置与服务安排。") };
    if (status == QLatin1String("IN_SERVICE"))
        return { CompanionOrderIcon::walking, QStringLiteral("服务进行中"),
            staff ? QStringLiteral("结束服务时请与现场联系人核对，并验证结束确认码。")
                  : QStringLiteral("请按已确认安排接受服务，改期或加时需双方确认。") };
    if (status == QLatin1String("AWAITING_COMPLETION"))
        return buyerSide ? CompanionOrderState { CompanionOrderIcon::taskDone, QStringLiteral("待确认完成"),
                               QStringLiteral("请核对实际服务，确认完成或申请售后。") }
                         : CompanionOrderState { CompanionOrderIcon::taskDone, QStringLiteral("等待用户确认完成"),
                               QStringLiteral("服务已结束，等待购买人核对。结算结果另行确认。") };
    if (status == QLatin1String("COMPLETED"))
        return { CompanionOrderIcon::checkCircle, QStringLiteral("服务已完成"),
            staff ? QStringLiteral("可在历史服务记录中查看本段记录，收入以实际结算为准。")
                  : QStringLiteral("可查看服务记录、评价及售后处理结果。") };
    if (status == QLatin1String("CANCELLED"))
        return { CompanionOrderIcon::calendarCross, QStringLiteral("订单已取消"),
            buyerSide ? QStringLiteral("本次预约已结束。退款按独立退款记录处理，取消不代表款项已退回。")
                      : QStringLiteral("本次预约已结束，无需继续到场服务。相关申请可查看本人的售后记录。") };
    if (status == QLatin1String("CLOSED"))
        return { CompanionOrderIcon::lock, QStringLiteral("订单已关闭"),
            buyerSide ? QStringLiteral("本次预约已关闭。若已发起支付，请继续查看付款核验和退款结果。")
                      : QStringLiteral("本次预约已关闭，无需继续到场服务。") };
    // Reached by an empty or unknown status, for every viewer. The text promises nothing about the
    // booking and asks for a refresh.
    return { CompanionOrderIcon::info, QStringLiteral("订单状态待核验"), QStringLiteral("请刷新状态或联系平台查看，当前信息仅供查询。") };
}

QString companionOrderDetailTitle(const CompanionBooking &booking)
{
    // The role is tested before the status, so staff and the delegate keep one title through the
    // whole life of a booking. The role strings must stay the same as in orderViewerOf().
    if (booking.viewerRole == QLatin1String("provider"))
        return QStringLiteral("服务订单详情");
    if (booking.viewerRole == QLatin1String("delegate"))
        return QStringLiteral("现场服务详情");
    const QString &status = booking.status;
    if (status == QLatin1String("CANDIDATE_HELD"))
        return QStringLiteral("确认服务人员");
    if (status == QLatin1String("AWAITING_PAYMENT"))
        return QStringLiteral("待付款订单");
    if (status == QLatin1String("COMPLETED"))
        return QStringLiteral("已完成订单");
    if (status == QLatin1String("CANCELLED"))
        return QStringLiteral("已取消订单");
    if (status == QLatin1String("CLOSED"))
        return QStringLiteral("已关闭订单");
    // Shared by MATCHING, BOOKED, IN_SERVICE, AWAITING_COMPLETION and any unknown status.
    return QStringLiteral("行程详情");
}

bool companionOrderIsTerminal(const CompanionBooking &booking)
{
    // An unknown status counts as not terminal.
    return orderStatusIn(booking.status, { "COMPLETED", "CANCELLED", "CLOSED" });
}

bool companionOrderStateCentred(const CompanionBooking &booking)
{
    const bool staff = orderViewerOf(booking) == OrderViewer::staff;
    // The two statuses take opposite sides: MATCHING is centred for everyone but staff,
    // CANDIDATE_HELD for staff alone. A delegate thus sees MATCHING centred and CANDIDATE_HELD
    // not.
    return (booking.status == QLatin1String("MATCHING") && !staff) || (booking.status == QLatin1String("CANDIDATE_HELD") && staff);
}

