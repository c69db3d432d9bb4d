#pragma once

class InterestCatalog;
struct ServerContext;

// GET "/me": the signed-in user's own profile (the display profile of the mine tab and the current-user record
// the client restores at start-up).
class MeResource final {
public:
    static void registerRoutes(ServerContext &context, const InterestCatalog &interests);
};
