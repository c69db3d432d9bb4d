#pragma once

#include "core/json.h"

class MembershipStore;
struct ServerContext;

// The member decoration: the one everybody sees of a user ("/users/:user_id/membership-appearance/v2") and the
// signed-in user's own editable appearance ("/membership/appearance/v2"). Changing it is not offered here.
class MembershipAppearanceResource final {
public:
    static void registerRoutes(ServerContext &context, const Json &world, const MembershipStore &members);
};
