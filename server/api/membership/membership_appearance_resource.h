#pragma once

#include "core/json.h"

class MembershipStore;
struct ServerContext;

// The member decoration: the one everybody sees of a user ("/users/:user_id/membership-appearance/v2") and the
// signed-in user's own editable appearance ("/membership/appearance/v2"), its revision-guarded commands
// ("/membership/appearance/v2/commands") and their operations read back by id ("/membership/operations/v2/:id").
class MembershipAppearanceResource final {
public:
    static void registerRoutes(ServerContext &context, const Json &world, MembershipStore &members);

private:
    static void registerCommands(ServerContext &context, const Json &world, MembershipStore &members);
};
