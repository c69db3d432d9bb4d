#pragma once

#include "core/json.h"

class MembershipStore;
struct ServerContext;

// What the membership module offers the signed-in user: its switches ("/membership/module-capabilities") and
// the benefits summary with the own appearance ("/membership/benefits/v2").
class MembershipModuleResource final {
public:
    static void registerRoutes(ServerContext &context, const Json &world, const MembershipStore &members);
};
