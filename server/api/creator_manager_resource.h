#pragma once

#include "core/json.h"

struct ServerContext;

// Delegations between creators and the users who help them manage their communities: the creator's own list
// (GET "/me/creator-managers") and the signed-in user's invitations and managed creators (GET
// "/me/creator-manager-invitations"), each {"items", "max_managers"}. Seeded from the "me" document's
// "creator_managers".
class CreatorManagerResource final {
public:
    static constexpr int kMaxManagers = 3;

    static void createSchema(ServerContext &context);
    static void seed(ServerContext &context, const Json &delegations);
    static void registerRoutes(ServerContext &context);
};
