/*
 * Answers which membership features are switched on, and sums up the benefits together with the
 * user's own appearance. The switches are looked up in the world document on each request, and a
 * switch that is absent counts as off.
 */
#include "api/membership/membership_module_resource.h"

#include "api/membership/membership_json.h"
#include "api/membership/membership_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

void MembershipModuleResource::registerRoutes(ServerContext &context, const Json &world, const MembershipStore &members)
{
    context.router.addBoth("GET", QStringLiteral("/membership/module-capabilities"), [&world](ApiRequest &) {
        const bool moduleEnabled = world.value("module_enabled", false);
        Json data = Json::object();
        data["module_enabled"] = moduleEnabled;
        // The module switch overrules the others: with module_enabled false and purchase_enabled
        // true, the answer is false for both.
        data["purchase_enabled"] = moduleEnabled && world.value("purchase_enabled", false);
        data["benefits_enabled"] = moduleEnabled && world.value("benefits_enabled", false);
        data["config_revision"] = world.value("config_revision", std::string("membership-config"));
        data["evaluated_at"] = json::utf8(times::nowIso());
        data["max_age_seconds"] = world.value("max_age_seconds", 60);
        return ApiReply::ok(data);
    });
    context.router.addBoth("GET", QStringLiteral("/membership/benefits/v2"), [&world, &members](ApiRequest &request) {
        Json data = Json::object();
        // Combined as in the capabilities answer, so the two routes agree on whether benefits are
        // on.
        data["enabled"] = world.value("module_enabled", false) && world.value("benefits_enabled", false);
        data["sales_enabled"] = false;
        // Included even when the benefits are off; the flag above does not remove the user's
        // stored choices.
        data["appearance"] = MembershipJson::appearance(world, members.member(request.userId()), times::nowMs());
        return ApiReply::ok(data);
    });
}
