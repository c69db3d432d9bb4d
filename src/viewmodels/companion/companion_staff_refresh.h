#pragma once

class ProviderContainer;

// What the staff side reads again after a claim or its withdrawal changed a booking: every list of bookings (the
// staff member's orders and open requests among them) and the dashboard's counts.
void companionInvalidateStaffOrders(ProviderContainer &container);
// The same, and every month of the availability calendar (a held slot shows there).
void companionInvalidateStaffSchedule(ProviderContainer &container);
