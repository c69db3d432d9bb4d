/*
 * Registers one GET route that answers with the service status of the user who asks; its handler
 * holds states by reference, so that object must outlive the router.
 */
#include "api/companion/companion_account_resource.h"

#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "http/api_router.h"

void CompanionAccountResource::registerRoutes(ServerContext &context, const CompanionServiceStates &states)
{
    context.router.addBoth("GET", QStringLiteral("/companion/status"),
        [&states](ApiRequest &request) { return ApiReply::ok(states.status(request.userId())); });
}
