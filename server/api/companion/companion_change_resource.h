#pragma once

class CompanionChangeStore;
class CompanionServiceStates;
struct ServerContext;

// Schedule changes of a booking: "GET /companion/bookings/:booking_id/changes" and "GET /companion/changes/
// :change_id" read them; "POST /companion/changes/:change_id/decisions" with {"expected_version", "decision"}
// is a party's accept or reject, "POST /companion/changes/:change_id/confirm" with {"expected_version"} the
// buyer's confirmation. Writes take an "Idempotency-Key".
class CompanionChangeResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionChangeStore &store);
};
