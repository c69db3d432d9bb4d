/*
 * Answers two reads: the companion status, worked out on each request from the world's "status"
 * object, and the caller's benefits account, passed on as the store returns it. Both handlers keep
 * references, so the world and the store must outlive the router.
 */
#include "api/companion_account_resource.h"

#include "api/companion_store.h"
#include "core/server_context.h"
#include "http/api_router.h"

void CompanionAccountResource::registerRoutes(ServerContext &context, const Json &world, const CompanionStore &store)
{
    context.router.addBoth("GET", QStringLiteral("/companion/status"), [&world](ApiRequest &) {
        const Json configured = world.value("status", Json::object());
        const bool enabled = configured.value("enabled", false);
        Json status = Json::object();
        status["enabled"] = enabled;
        // With enabled false but history and sales configured true, the reply has history on and
        // sales off: history outlasts a switched-off service, sales do not.
        status["history_enabled"] = enabled || configured.value("history_enabled", false);
        status["sales_enabled"] = enabled && configured.value("sales_enabled", false);
        status["provider_status"] = "none";
        status["payments_enabled"] = configured.value("payments_enabled", false);
        status["accepting_orders"] = false;
        status["allowed_actions"] = Json::array();
        return ApiReply::ok(status);
    });
    context.router.addBoth("GET", QStringLiteral("/companion/benefits/account"), [&store](ApiRequest &request) {
        return ApiReply::ok(store.account(request.userId()));
    });
}
