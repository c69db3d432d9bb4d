#pragma once

#include <QList>

struct CompanionBooking;

// The blocks of the booking page, top to bottom; which of them a booking shows depends on its status, the
// viewer's role, its workflow and the actions the service allows.
enum class CompanionBookingRow {
    status,
    providerAboveSummary,
    summary,
    feesAboveActions,
    providerBelowSummary,
    meeting,
    lifecycle,
    cancellation,
    actions,
    feesBelowActions,
    rules,
    disputes,
    payments,
    refunds,
    replacements,
    changes,
    review,
    timeline,
    help,
};

[[nodiscard]] QList<CompanionBookingRow> companionBookingRows(const CompanionBooking &booking);
