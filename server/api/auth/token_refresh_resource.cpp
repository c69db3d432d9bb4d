/*
 * Serves the route that trades a refresh token for a new token pair. The session store does the
 * exchange, and the account is then loaded for the user it names, so the answer also carries the
 * next step and the current user. No signed-in caller is needed: the refresh token alone decides
 * whose session this is.
 */
#include "api/auth/token_refresh_resource.h"

#include "api/auth/account_json.h"
#include "api/auth/auth_services.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/session_token_store.h"

void TokenRefreshResource::registerRoutes(AuthServices &services)
{
    services.context.router.addBoth("POST", QStringLiteral("/auth/token/refresh"), [&services](ApiRequest &request) {
        const QString requestId = request.requireText("refresh_request_id");
        const QString refreshToken = request.requireText("refresh_token");
        // An id of 128 UTF-16 units passes and one of 129 is refused, before the session store
        // sees the token.
        if (requestId.size() > 128)
            throw ApiError::badRequest(QStringLiteral("refresh_request_id 过长"));
        const std::optional<SessionTokenStore::Issued> issued = services.context.sessions.refresh(refreshToken, requestId);
        // A refused refresh and a vanished account both end as an empty account, so the client has
        // one 401 to handle.
        const std::optional<Account> account = issued ? services.context.accounts.byId(issued->userId) : std::nullopt;
        if (!account)
            throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
        Json data = Json::object();
        data["access_token"] = json::utf8(issued->accessToken);
        data["refresh_token"] = json::utf8(issued->refreshToken);
        data["token_type"] = "Bearer";
        data["access_expires_at"] = json::utf8(times::iso(issued->accessExpiresAt));
        data["refresh_expires_at"] = json::utf8(times::iso(issued->refreshExpiresAt));
        data["next_step"] = json::utf8(account->nextStep);
        data["user"] = AccountJson::currentUser(services.context, *account);
        return ApiReply::ok(data);
    }, {RouteAccess::Anyone});
}
