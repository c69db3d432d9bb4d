#pragma once

#include "core/json.h"

class InterestCatalog;
struct ServerContext;

// An active creator's own settings (GET and PUT "/me/creator-settings", the PUT over the version in "If-Match")
// and the requests to change the main interests for review (POST "/me/creator-interest-change-requests" over
// the interest version, replayed by its "Idempotency-Key"). An account that is no active creator is answered
// 40401. Seeded from the "me" document's "creator_settings"; a creator without a row gets the defaults.
class CreatorSettingsResource final {
public:
    static void createSchema(ServerContext &context);
    static void seed(ServerContext &context, const Json &settings);
    static void registerRoutes(ServerContext &context, const InterestCatalog &interests);
};
