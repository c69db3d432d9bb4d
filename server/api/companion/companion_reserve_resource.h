#pragma once

class CompanionReserveStore;
class CompanionServiceStates;
struct ServerContext;

// POST "/companion/quotes", "/companion/demand-quotes", "/companion/bookings", "/companion/bookings/:booking_id/requote" and
// "/companion/bookings/:booking_id/revise", under both API versions (companion_reserve_store.h).
class CompanionReserveResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionReserveStore &store);
};
