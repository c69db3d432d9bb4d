#pragma once

class CompanionClaimStore;
class CompanionServiceStates;
struct ServerContext;

// Staff claims while the service is on: "POST /companion/bookings/:booking_id/claim" holds an open request for
// the caller, "POST /companion/bookings/:booking_id/withdraw-claim" gives a held one back; both take
// {"expected_version"} and an "Idempotency-Key", and answer the booking as its staff member now sees it.
class CompanionClaimResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionClaimStore &claims);
};
