#pragma once

class ProviderContainer;

// What the staff side reads again after a claim or its withdrawal changed a booking: every page of the open requests
// and of the staff member's orders, the dashboard's counts and the other booking lists.
void companionInvalidateStaffOrders(ProviderContainer &container);
// The same, and every month of the staff calendar (a held slot shows there).
void companionInvalidateStaffSchedule(ProviderContainer &container);
