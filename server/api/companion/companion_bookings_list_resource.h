#pragma once

#include <QString>

class CompanionServiceStates;
class CompanionStaffStore;
class CompanionStore;
struct ServerContext;

// The bookings lists ("/companion/bookings" with "scope", "status_group", "limit" and "cursor"): the caller's own
// bookings as buyer ("buyer", the default) or as staff ("provider"), by status group, while the service keeps
// history; and, while it is on, the open bookings an approved staff member may claim ("available", one list,
// soonest first, whatever status group is asked). The sample world's extra bookings (world/data/
// companion_bookings_list.json) give one buyer a list longer than a page in every status group.
class CompanionBookingsListResource final {
public:
    static void seed(ServerContext &context, CompanionStore &store, qint64 nowMs);
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store,
        const CompanionStaffStore &staff);
};
