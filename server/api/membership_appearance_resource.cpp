/*
 * Answers two reads of a member's decoration by handing the stored membership and the current time
 * to MembershipJson. Nothing is written here.
 */
#include "api/membership_appearance_resource.h"

#include "api/membership_json.h"
#include "api/membership_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

void MembershipAppearanceResource::registerRoutes(ServerContext &context, const Json &world, const MembershipStore &members)
{
    // The handlers hold references to the accounts, the world and the members, so all three have
    // to outlive the router.
    const AccountStore &accounts = context.accounts;
    context.router.addBoth("GET", QStringLiteral("/users/:user_id/membership-appearance/v2"), [&accounts, &members](ApiRequest &request) {
        const qint64 userId = request.idParam(QStringLiteral("user_id"));
        // Tells an unknown user, who gets a 404, from an existing one without a membership, whose
        // empty optional goes on to publicProjection.
        if (!accounts.exists(userId))
            throw ApiError::notFound(QStringLiteral("用户不存在"));
        return ApiReply::ok(MembershipJson::publicProjection(members.member(userId), times::nowMs()));
    }, {RouteAccess::OptionalUser});
    context.router.addBoth("GET", QStringLiteral("/membership/appearance/v2"), [&world, &members](ApiRequest &request) {
        return ApiReply::ok(MembershipJson::appearance(world, members.member(request.userId()), times::nowMs()));
    });
}
