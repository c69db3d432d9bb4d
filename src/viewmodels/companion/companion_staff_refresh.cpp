#include "viewmodels/companion/companion_staff_refresh.h"

#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"

void companionInvalidateStaffOrders(ProviderContainer &container)
{
    container.invalidate(companionBookingsProvider);
    container.invalidate(companionFilteredBookingsProvider);
}

void companionInvalidateStaffSchedule(ProviderContainer &container)
{
    companionInvalidateStaffOrders(container);
    container.invalidate(companionCalendarProvider);
}
