#pragma once

class CompanionBookingActionStore;
class CompanionServiceStates;
struct ServerContext;

// The booking actions after the claim and the on-site contact grants (COMPANION.md, "Booking actions and on-site
// contacts"); registered before the booking resource's refusal of every other write.
class CompanionBookingActionResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionBookingActionStore &actions);
};
