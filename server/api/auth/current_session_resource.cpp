/*
 * Ends the session that made the request, under both API versions. The handler captures the
 * session store itself, which must live as long as the router can call it.
 */
#include "api/auth/current_session_resource.h"

#include "api/auth/auth_services.h"
#include "core/server_context.h"
#include "http/api_router.h"
#include "store/session_token_store.h"

void CurrentSessionResource::registerRoutes(AuthServices &services)
{
    SessionTokenStore &sessions = services.context.sessions;
    services.context.router.addBoth("DELETE", QStringLiteral("/me/sessions/current"), [&sessions](ApiRequest &request) {
        sessions.revoke(request.sessionId());
        return ApiReply::ok(Json::object());
    });
}
