#pragma once

struct ServerContext;

// The signed-in user's public CoBo ID: its settings (GET "/me/cobo-id": whether it may change now, the
// cooldown, the next change time, the profile version) and its change (PUT "/me/cobo-id"), once every 180 days,
// unique without regard to case, and only over the ID the user saw.
class CoboIdResource final {
public:
    static constexpr int kCooldownDays = 180;

    static void registerRoutes(ServerContext &context);
};
