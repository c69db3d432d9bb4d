/*
 * Answers the user's own profile by loading the account anew for each request and passing it to
 * MeProfileJson::build.
 */
#include "api/me/me_resource.h"

#include "api/me/me_profile_json.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

void MeResource::registerRoutes(ServerContext &context, const InterestCatalog &interests)
{
    context.router.addBoth("GET", QStringLiteral("/me"), [&context, &interests](ApiRequest &request) {
        const std::optional<Account> account = context.accounts.byId(request.userId());
        // A session may name an account that is not found; it is answered like a lost login.
        if (!account)
            throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
        return ApiReply::ok(MeProfileJson::build(context, *account, interests));
    });
}
