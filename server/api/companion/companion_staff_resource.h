#pragma once

class CompanionServiceStates;
class CompanionStaffStore;
struct ServerContext;

// The staff side of the service: "/provider/profile" (the caller's staff profile), "/provider/dashboard" (the
// counts of the staff member's bookings), "/open-requests" (requests an approved staff member may claim, with
// "service_date", "cursor" and "limit") and "/open-requests/:request_id", and the writes "/provider/applications"
// (an application for review) and "/provider/availability" (order taking, with "expected_version"). Open while the
// service is on.
class CompanionStaffResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionStaffStore &staff);
};
