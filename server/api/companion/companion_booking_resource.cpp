/*
 * Answers the read of one companion booking and turns away what else reaches the companion
 * wildcard routes. The read checks the service state, looks the booking up by id and caller
 * together, and shapes the record through CompanionJson. Writes end in a 403, other reads in a not
 * found.
 */
#include "api/companion/companion_booking_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_store.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"


void CompanionBookingResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store)
{
    ApiRouter &router = context.router;
    // The handler holds references, so context, states and store must outlive the router.
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id"), [&context, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        // The store gets the caller's id too; no booking for that pair ends as not found.
        const std::optional<Json> booking = store.booking(request.param(QStringLiteral("booking_id")), request.userId());
        if (!booking)
            throw ApiError::notFound(QStringLiteral("订单不存在"));
        return ApiReply::ok(CompanionJson::booking(context, *booking));
    });

    // Anything else under the companion service: reads it does not have, and every write.
    const auto refuseWrite = [](ApiRequest &) -> ApiReply {
        throw ApiError(403, 40310, QStringLiteral("陪伴服务的预约、付款与订单操作请在手机 App 中完成"));
    };
    for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
        router.addBoth(method, QStringLiteral("/companion/*rest"), refuseWrite);
    router.addBoth("GET", QStringLiteral("/companion/*rest"), [](ApiRequest &) -> ApiReply { throw ApiError::notFound(); });
}
