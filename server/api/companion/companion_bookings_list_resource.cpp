/*
 * Serves the paged booking lists and loads the sample bookings behind them. A request's scope
 * decides the path: open requests come from the staff store and need the service on, while the
 * caller's own bookings come from the booking store and need just its history. Both paths meet in
 * answerPage, which shapes the records and the cursor.
 */
#include "api/companion/companion_bookings_list_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_staff_store.h"
#include "api/companion/companion_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// The status groups a list may ask for; "all" (or none) asks for every booking.
QString requestedStatusGroup(const ApiRequest &request)
{
    // A missing, blank or "all" group becomes an empty string, which the handler passes to the
    // store as no filter. An unknown name is a 400 rather than an empty list.
    const QString group = request.query(QStringLiteral("status_group")).value_or(QString()).trimmed();
    if (group.isEmpty() || group == QLatin1String("all"))
        return {};
    static const QStringList known { QStringLiteral("matching"), QStringLiteral("payment"), QStringLiteral("upcoming"),
        QStringLiteral("serving"), QStringLiteral("completed"), QStringLiteral("after_sales"), QStringLiteral("closed") };
    if (!known.contains(group))
        throw ApiError::badRequest(QStringLiteral("status_group 参数无效"));
    return group;
}

Json answerPage(const ServerContext &context, const Json &records, qint64 nextOffset)
{
    Json items = Json::array();
    for (const Json &booking : records)
        items.push_back(CompanionJson::booking(context, booking));
    // A next offset of 0 means no further page and gives an empty cursor; 40 goes out as "40".
    return ApiReply::page(std::move(items), nextOffset > 0 ? QString::number(nextOffset) : QString());
}

} // namespace

void CompanionBookingsListResource::seed(ServerContext &context, CompanionStore &store, qint64 nowMs)
{
    const Json world = sampleWorld::document(QStringLiteral("companion_bookings_list"));
    if (!world.is_object())
        return;
    // The store must be seeded first, since the loop below reads each booking back from it and
    // writes back the stored record, not the sample source.
    store.seed(world, context.accounts, context.media, nowMs);
    // A sample booking under dispute lists under after-sales, as one whose dispute was opened here would.
    for (const Json &source : world.value("bookings", Json::array())) {
        const QString id = json::string(source, "id").value_or(QString());
        const std::optional<CompanionStore::StoredBooking> stored = store.storedBooking(id);
        if (stored && stored->record.value("has_open_dispute", false))
            store.updateBooking(stored->record);
    }
}

void CompanionBookingsListResource::registerRoutes(ServerContext &context, const CompanionServiceStates &states,
    const CompanionStore &store, const CompanionStaffStore &staff)
{
    context.router.addBoth("GET", QStringLiteral("/companion/bookings"), [&context, &states, &store, &staff](ApiRequest &request) {
        const QString scope = request.query(QStringLiteral("scope")).value_or(QStringLiteral("buyer")).trimmed();
        if (scope != QLatin1String("buyer") && scope != QLatin1String("provider") && scope != QLatin1String("available"))
            throw ApiError::badRequest(QStringLiteral("scope 参数无效"));
        // This branch returns before requestedStatusGroup runs, so an unknown group is refused for
        // buyer and provider but passes unnoticed here.
        if (scope == QLatin1String("available")) {
            states.require(request, CompanionNeed::On);
            const CompanionStaffStore::RequestPage page = staff.openRequests(request.userId(),
                CompanionJson::serviceDay(request), request.offsetCursor(), request.limit());
            return ApiReply::ok(answerPage(context, page.items, page.nextOffset));
        }
        states.require(request, CompanionNeed::History);
        const CompanionStore::BookingPage page = store.bookings(request.userId(), scope, requestedStatusGroup(request),
            request.offsetCursor(), request.limit(), CompanionJson::serviceDay(request));
        return ApiReply::ok(answerPage(context, page.items, page.nextOffset));
    });
}
