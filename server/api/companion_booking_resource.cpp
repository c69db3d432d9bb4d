/*
 * Serves the booking list and a single booking, then closes the rest of the companion path space.
 * Both reads pass the service state check first, take their records from the store for the calling
 * user, and run each record through CompanionJson::booking before it is answered. The wildcard
 * routes at the end turn writes away with 403 and other reads with 404. The handlers hold
 * references, so the context, states and store must outlive the router.
 */
#include "api/companion_booking_resource.h"

#include "api/companion_json.h"
#include "api/companion_service_states.h"
#include "api/companion_store.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"


namespace {

constexpr int kDefaultPageSize = 20;

// Both a missing status_group and "all" become an empty string, which stands for no filter; a
// value outside the four groups is a 400 rather than an empty list.
QString statusGroupOf(const ApiRequest &request)
{
    const QString group = request.query(QStringLiteral("status_group")).value_or(QString()).trimmed();
    if (group.isEmpty() || group == QLatin1String("all"))
        return {};
    if (group != QLatin1String("matching") && group != QLatin1String("payment") && group != QLatin1String("upcoming")
        && group != QLatin1String("after_sales"))
        throw ApiError::badRequest(QStringLiteral("status_group 参数无效"));
    return group;
}

} // namespace

void CompanionBookingResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store)
{
    ApiRouter &router = context.router;
    router.addBoth("GET", QStringLiteral("/companion/bookings"), [&context, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        const QString scope = request.query(QStringLiteral("scope")).value_or(QStringLiteral("buyer")).trimmed();
        if (scope != QLatin1String("buyer") && scope != QLatin1String("provider") && scope != QLatin1String("available"))
            throw ApiError::badRequest(QStringLiteral("scope 参数无效"));
        // Answered before status_group is read, so this scope gives an empty page even with a
        // group that the other scopes would refuse.
        if (scope == QLatin1String("available"))
            return ApiReply::ok(CompanionJson::page(Json::array(), {}));
        const CompanionStore::BookingPage page = store.bookings(request.userId(), scope, statusGroupOf(request),
            CompanionJson::offsetCursor(request), request.limit(kDefaultPageSize, 50), CompanionJson::serviceDay(request));
        Json items = Json::array();
        for (const Json &booking : page.items)
            items.push_back(CompanionJson::booking(context, booking));
        // An offset of 0 means there is no further page, so it becomes an empty cursor; an offset
        // of 20 is sent as "20".
        return ApiReply::ok(
            CompanionJson::page(std::move(items), page.nextOffset > 0 ? QString::number(page.nextOffset) : QString()));
    });
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id"), [&context, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        const std::optional<Json> booking = store.booking(request.param(QStringLiteral("booking_id")), request.userId());
        // The store gives nothing both for an unknown id and for a booking the user is no party
        // to, so the reply does not tell the two apart.
        if (!booking)
            throw ApiError::notFound(QStringLiteral("订单不存在"));
        return ApiReply::ok(CompanionJson::booking(context, *booking));
    });

    // Anything else under the companion service: reads it does not have, and every write.
    const auto refuseWrite = [](ApiRequest &) -> ApiReply {
        // The body only throws, so the lambda has to spell out ApiReply; the deduced type would be
        // void.
        throw ApiError(403, 40310, QStringLiteral("陪伴服务的预约、付款与订单操作请在手机 App 中完成"));
    };
    for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
        router.addBoth(method, QStringLiteral("/companion/*rest"), refuseWrite);
    router.addBoth("GET", QStringLiteral("/companion/*rest"), [](ApiRequest &) -> ApiReply { throw ApiError::notFound(); });
}
