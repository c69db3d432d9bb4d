#pragma once

#include "core/json.h"

class CompanionStore;
struct ServerContext;

// The companion service's status for the signed-in user ("/companion/status": on, without sales, since
// reservations and payments are made in the phone app) and the user's points and coupons
// ("/companion/benefits/account").
class CompanionAccountResource final {
public:
    static void registerRoutes(ServerContext &context, const Json &world, const CompanionStore &store);
};
