#pragma once

class CompanionServiceStates;
class CompanionStore;
struct ServerContext;

// One of the signed-in user's companion bookings, as buyer or as staff ("/companion/bookings/:id"), while the
// service is on or keeps history (the lists are CompanionBookingsListResource's). Every other companion write
// (reservations, payments, booking actions) is refused: bookings and payments are made in the phone app.
class CompanionBookingResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store);
};
