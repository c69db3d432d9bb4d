#pragma once

#include "core/json.h"

struct ServerContext;

// Delegations between creators and the users who help them manage their communities: the creator's own list
// (GET "/me/creator-managers", refused with 40303 to an account that is no active creator) and the signed-in
// user's invitations and managed creators (GET "/me/creator-manager-invitations"), each {"items",
// "max_managers"}; an invitation of a friend, the invitee's decision, the creator's revocation and the
// manager's exit. Every write names its "Idempotency-Key" (a repeat answers the delegation as it stands) and,
// but for the invitation, the delegation's version in "If-Match" (40904 when stale). Seeded from the "me"
// document's "creator_managers".
class CreatorManagerResource final {
public:
    static constexpr int kMaxManagers = 3;

    static void createSchema(ServerContext &context);
    static void seed(ServerContext &context, const Json &delegations);
    static void registerRoutes(ServerContext &context);
};
