#pragma once

class CompanionDirectDemandStore;
class CompanionServiceStates;
struct ServerContext;

// Free-form demands: "/companion/direct-demand-options", "/companion/direct-demand-quotes", the new demand (POST
// "/api/v2/companion/bookings") and its "/revise" and "/requote" writes (companion_direct_demand_store.h).
class CompanionDirectDemandResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionDirectDemandStore &store);
};
