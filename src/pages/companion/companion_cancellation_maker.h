#pragma once

#include "components/companion/companion_booking_slots.h"

class ProviderContainer;

// What a booking page's route puts in CompanionBookingSlots::cancellation: the negotiated cancellation block of
// the booking (a CompanionCancellationSection on its own holder), to be kept by the page for that booking and
// handed each new read with setBooking. The container must outlive every block it makes.
[[nodiscard]] std::function<QWidget *(const CompanionBooking &booking, QWidget *parent)> companionCancellationMaker(
    ProviderContainer &container);
