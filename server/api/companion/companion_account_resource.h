#pragma once

class CompanionServiceStates;
struct ServerContext;

// The companion service's status for the signed-in user ("/companion/status"): on, history only or off as the
// account's service state says, and never with sales, since reservations and payments are made in the phone app.
class CompanionAccountResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states);
};
