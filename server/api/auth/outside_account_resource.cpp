/*
 * Answers both outside-account routes with the same refusal, 40010, once the request's input has
 * been read. No account, session or store is touched.
 */
#include "api/auth/outside_account_resource.h"

#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

void OutsideAccountResource::registerRoutes(AuthServices &services)
{
    ApiRouter &router = services.context.router;
    // The lambda has no return statement, so its type would be deduced as void; the explicit
    // ApiReply gives the router a handler of the usual kind.
    router.addBoth("POST", QStringLiteral("/auth/provider-phone-bindings"), [](ApiRequest &request) -> ApiReply {
        static_cast<void>(request.json());
        throw authRules::providerNotConfigured();
    }, {RouteAccess::Anyone});
    router.add("POST", v1(QStringLiteral("/me/auth-providers")), [](ApiRequest &request) -> ApiReply {
        static_cast<void>(request.requireText("provider"));
        throw authRules::providerNotConfigured();
    });
}
