/*
 * Decides which blocks the booking page draws and in what order, from one booking and nothing
 * else. A single pass tests the status, the viewer's role, the workflow and the allowed actions
 * and appends each block that applies, so the order of the appends is the order on screen.
 */
#include "viewmodels/companion/companion_booking_detail_rows.h"

#include "api/companion/companion_booking.h"

QList<CompanionBookingRow> companionBookingRows(const CompanionBooking &booking)
{
    const QString &status = booking.status;
    const QString &role = booking.viewerRole;
    const bool staff = role == QLatin1String("provider");
    const bool delegate = role == QLatin1String("delegate");
    const bool buyer = role == QLatin1String("buyer");
    const bool held = status == QLatin1String("CANDIDATE_HELD");
    const bool profile = !staff && booking.providerProfile.has_value();
    const bool beforePayment = held || status == QLatin1String("AWAITING_PAYMENT");
    const bool underway = status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE")
        || status == QLatin1String("AWAITING_COMPLETION");
    const bool contact = !booking.contactName.isEmpty() || !booking.contactPhone.isEmpty();
    const bool scheduled = booking.workflow == QLatin1String("scheduled_service_v1");

    QList<CompanionBookingRow> rows { CompanionBookingRow::status };
    // This test and the !held one below exclude each other, so the profile appears at most once:
    // above the summary while a candidate is held, below it in other statuses.
    if (held && profile)
        rows << CompanionBookingRow::providerAboveSummary;
    rows << CompanionBookingRow::summary;
    // The fees also take one of two places: a buyer at AWAITING_PAYMENT gets them above the
    // actions, at BOOKED below them. MATCHING has neither block, and a delegate gets none in any
    // status.
    if (beforePayment && !delegate)
        rows << CompanionBookingRow::feesAboveActions;
    if (!held && profile)
        rows << CompanionBookingRow::providerBelowSummary;
    // Contact details alone count only from BOOKED to AWAITING_COMPLETION; the "messages" action
    // brings the block in any status.
    if (booking.can(QStringLiteral("messages")) || (underway && contact))
        rows << CompanionBookingRow::meeting;
    rows << CompanionBookingRow::lifecycle;
    if (booking.isDirectDemand() && (buyer || staff))
        rows << CompanionBookingRow::cancellation;
    rows << CompanionBookingRow::actions;
    if (!beforePayment && status != QLatin1String("MATCHING") && !delegate)
        rows << CompanionBookingRow::feesBelowActions;
    rows << CompanionBookingRow::rules;
    if (!booking.disputes.isEmpty())
        rows << CompanionBookingRow::disputes;
    if (buyer && !booking.paymentAttempts.isEmpty())
        rows << CompanionBookingRow::payments;
    if (buyer && !booking.refunds.isEmpty())
        rows << CompanionBookingRow::refunds;
    // A buyer on the scheduled workflow gets this block even without the "replacements" action.
    if (booking.can(QStringLiteral("replacements")) || (buyer && scheduled))
        rows << CompanionBookingRow::replacements;
    if (booking.can(QStringLiteral("view_changes")) || booking.can(QStringLiteral("change")))
        rows << CompanionBookingRow::changes;
    if (booking.review)
        rows << CompanionBookingRow::review;
    if (!booking.events.isEmpty())
        rows << CompanionBookingRow::timeline;
    rows << CompanionBookingRow::help;
    return rows;
}
