/*
 * Turns one booking into the texts, flags and paths its card shows, so that measuring, painting
 * and clicking all read the same values. It first works out who is looking, from the claim
 * permission and the viewer's role, and the amount, label, target and button text follow from
 * that. The result is a snapshot: a booking that changes later needs a new call.
 */
#include "components/companion/companion_booking_card_content.h"

#include "api/companion/companion_booking.h"
#include "components/companion/companion_formats.h"
#include "constants/routes/app_routes.h"

namespace {

bool companionCardPendingStatus(const QString &status)
{
    return status == QStringLiteral("MATCHING") || status == QStringLiteral("CANDIDATE_HELD")
        || status == QStringLiteral("AWAITING_PAYMENT");
}

} // namespace

CompanionBookingCardContent CompanionBookingCardContent::of(const CompanionBooking &booking)
{
    CompanionBookingCardContent content;
    const bool claimable = booking.can(QStringLiteral("claim"));
    const bool provider = booking.viewerRole == QStringLiteral("provider");
    // Someone who may still claim the request counts as staff too, and so sees what the job pays
    // them instead of what the buyer pays.
    const bool staffSide = provider || claimable;
    content.pendingStatus = companionCardPendingStatus(booking.status);
    content.title = booking.productTitle;
    content.time = companionTime(booking.startAt);
    content.party = QString::number(booking.adults) + QStringLiteral("位成人");
    if (booking.children >= 1)
        content.party += QStringLiteral(" · ") + QString::number(booking.children) + QStringLiteral("位儿童");
    content.status = booking.statusLabel();

    QString label;
    qint64 amount = 0;
    if (staffSide) {
        label = QStringLiteral("约定服务报酬");
        amount = booking.providerIncomeMinor;
    } else if (content.pendingStatus) {
        label = QStringLiteral("预计费用");
        amount = booking.payableMinor;
    } else if (!booking.paidMinor) {
        // Reached only when no paid amount is recorded; a recorded payment of 0 goes to the last
        // branch and shows as paid.
        label = QStringLiteral("服务费用");
        amount = booking.payableMinor;
    } else {
        label = QStringLiteral("累计实付");
        amount = *booking.paidMinor;
    }
    content.amountLine = label + u' ' + companionMoney(amount);

    // The claim permission is tested first here and for the button text, so the button and the
    // page it opens agree.
    content.target = claimable ? AppRoutes::companionRequestPath(booking.id) : AppRoutes::companionBookingPath(booking.id);
    if (claimable)
        content.actionText = QStringLiteral("查看需求");
    else if (booking.status == QStringLiteral("CANDIDATE_HELD"))
        content.actionText = provider ? QStringLiteral("查看进度") : QStringLiteral("查看人员");
    else
        content.actionText = QStringLiteral("查看详情");

    // The provider gets no row about themselves; confirmStaff builds on this flag, so they are not
    // asked to confirm themselves either.
    content.staffRow = !booking.providerName.isEmpty() && !provider;
    content.staffName = booking.providerName;
    if (booking.providerProfile)
        content.staffAvatarUrl = booking.providerProfile->avatarUrl;
    content.confirmStaff = content.staffRow && booking.status == QStringLiteral("CANDIDATE_HELD");
    content.messages = booking.can(QStringLiteral("messages"));
    content.messagesTarget = AppRoutes::companionMessagesPath(booking.id);
    content.serviceType = booking.serviceType;
    content.coverUrl = booking.coverImageUrl;
    return content;
}

bool companionBookingCardIsNarrow(int availableWidth)
{
    // The desktop has no text scaler of its own: the fonts' size is the system's.
    return availableWidth < 320;
}
