#pragma once

#include <QString>

struct CompanionBooking;

// The picture of a booking's state; the view draws it.
enum class CompanionOrderIcon { search, personSearch, wallet, calendarTick, walking, taskDone, checkCircle, calendarCross, lock, info };

// How a booking stands, in the viewer's own words (buyer side, staff, on-site contact): the icon, a short title
// and a sentence or two of explanation.

struct CompanionOrderState final {
    CompanionOrderIcon icon = CompanionOrderIcon::info;
    QString title;
    QString hint;

    friend bool operator==(const CompanionOrderState &, const CompanionOrderState &) = default;
};

[[nodiscard]] CompanionOrderState companionOrderState(const CompanionBooking &booking);
// The booking page's title: by role for staff and on-site contact, by status for the buyer side.
[[nodiscard]] QString companionOrderDetailTitle(const CompanionBooking &booking);
// "COMPLETED", "CANCELLED" or "CLOSED": nothing can change any more.
[[nodiscard]] bool companionOrderIsTerminal(const CompanionBooking &booking);
// Whether the state stands centred without a card: matching for the buyer side and the on-site contact, a held
// candidate for staff.
[[nodiscard]] bool companionOrderStateCentred(const CompanionBooking &booking);

