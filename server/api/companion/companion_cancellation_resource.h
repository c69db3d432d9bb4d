#pragma once

class CompanionChangeStore;
class CompanionServiceStates;
struct ServerContext;

// Cancellations negotiated during a direct demand's service: "GET /companion/bookings/:booking_id/
// cancellation-requests" lists them, "POST" there with {"expected_version", "reason"} is the buyer's request, and
// "POST /companion/cancellation-requests/:request_id/decisions" with {"expected_version", "decision"} the staff
// member's answer. Writes take an "Idempotency-Key".
class CompanionCancellationResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionChangeStore &store);
};
