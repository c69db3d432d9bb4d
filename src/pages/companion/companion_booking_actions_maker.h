#pragma once

#include "components/companion/companion_booking_slots.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class PageNavigation;
class ProviderContainer;
struct FriendSummary;

// The maker of CompanionBookingSlots::actions that the booking routes' factories hand their screens: a holder of
// the booking's actions on the container and its view in the form asked, navigating through navigation.
[[nodiscard]] decltype(CompanionBookingSlots::actions) companionBookingActionsMaker(
    ProviderContainer &container, QPointer<PageNavigation> navigation);

// The friend a buyer names as the booking's on-site contact, chosen in the picker sheet over context; none when the
// sheet closed without one.
[[nodiscard]] QCoro::Task<std::optional<FriendSummary>> selectCompanionDelegate(
    QWidget *context, ProviderContainer &container, CompanionBooking booking);
