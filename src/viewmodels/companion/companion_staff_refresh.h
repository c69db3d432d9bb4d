#pragma once

class ProviderContainer;

// What the staff side reads again after a claim or its withdrawal changed a booking: every page of the open requests
// and of the staff member's orders, the dashboard's counts and, after a write that failed, the other booking lists
// (one that went through has them read again by the command runner's change).
void companionInvalidateStaffOrders(ProviderContainer &container, bool written);
// The same, and every month of the staff calendar (a held slot shows there).
void companionInvalidateStaffSchedule(ProviderContainer &container, bool written);
