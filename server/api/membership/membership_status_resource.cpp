/*
 * Looks up the caller's membership and shapes it for the display environment named in the query.
 * The handler keeps a reference to the store, which must outlive the router.
 */
#include "api/membership/membership_status_resource.h"

#include "api/membership/membership_json.h"
#include "api/membership/membership_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

void MembershipStatusResource::registerRoutes(ServerContext &context, const MembershipStore &members)
{
    context.router.addBoth("GET", QStringLiteral("/me/membership-status"), [&members](ApiRequest &request) {
        const QString environment = request.query(QStringLiteral("environment")).value_or(QString()).trimmed();
        // There is no default: a missing parameter becomes an empty string and is refused, as is
        // "Production", since the comparison is case-sensitive.
        if (environment != QLatin1String("production") && environment != QLatin1String("sandbox"))
            throw ApiError::badRequest(QStringLiteral("environment 参数无效"));
        return ApiReply::ok(
            MembershipJson::status(request.userId(), members.member(request.userId()), environment, times::nowMs()));
    });
}
