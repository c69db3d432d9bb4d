#pragma once

class Database;
struct ServerContext;

// The membership display prices ("/membership/display-catalog"): one plan per cycle under a catalog revision, kept
// in the tables membership_display_plans (in position order; a plan without minor units has no price) and
// membership_display_catalog (its one revision). Seeded with the month, quarter and year plans in CNY.
class MembershipDisplayCatalogResource final {
public:
    static void createSchema(Database &db);
    static void seed(Database &db);
    static void registerRoutes(ServerContext &context);
};
