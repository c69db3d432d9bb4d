#pragma once

class MembershipStore;
struct ServerContext;

// GET "/me/membership-status?environment=...": the signed-in user's membership in the display environment the
// client asked for. Purchases are display-only here: the answer always says so.
class MembershipStatusResource final {
public:
    static void registerRoutes(ServerContext &context, const MembershipStore &members);
};
