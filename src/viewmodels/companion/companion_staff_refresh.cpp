/*
 * Invalidates the provider results that a staff-side booking write can leave out of date, with the
 * schedule variant building on the orders one.
 */
#include "viewmodels/companion/companion_staff_refresh.h"

#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/companion/companion_staff_providers.h"

void companionInvalidateStaffOrders(ProviderContainer &container, bool written)
{
    container.invalidate(companionProviderOrdersProvider);
    container.invalidate(companionProviderDashboardProvider);
    // The buyer-side lists hold the same bookings; a failed write may still have taken effect.
    if (!written) {
        container.invalidate(companionBookingsProvider);
        container.invalidate(companionFilteredBookingsProvider);
    }
}

// Passes the flag on, so a failed write invalidates the buyer-side lists here too; the month
// provider is invalidated whatever the outcome.
void companionInvalidateStaffSchedule(ProviderContainer &container, bool written)
{
    companionInvalidateStaffOrders(container, written);
    container.invalidate(companionProviderMonthProvider);
}
