#pragma once

class CompanionReplacementStore;
class CompanionServiceStates;
struct ServerContext;

// Staff replacement offers: the signed-in staff member's ("/companion/provider/replacement-offers"), a booking's
// ("/companion/bookings/:booking_id/replacement-offers"), one offer ("/companion/replacement-offers/:id") with
// its decisions and handover, and the buyer's handover code ("/companion/bookings/:booking_id/confirmation-code"
// with the action "handover"). Register before the booking routes' refusals.
class CompanionReplacementResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionReplacementStore &offers);
};
