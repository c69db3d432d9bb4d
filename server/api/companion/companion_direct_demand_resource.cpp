/*
 * Connects three endpoints to the direct demand store: reading the options, pricing a demand into
 * a quote, and publishing a quoted demand as a booking. Each handler checks the companion service
 * state before it touches the store, and the two writes run inside CompanionJson::written with the
 * current time read there.
 */
#include "api/companion/companion_direct_demand_resource.h"

#include "api/companion/companion_direct_demand_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

// The handlers keep references to the states and the store, so both must live as long as the
// router can call them.
void CompanionDirectDemandResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionDirectDemandStore &store)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/direct-demand-options"), [&states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(store.options());
    });
    router.addBoth("POST", QStringLiteral("/companion/direct-demand-quotes"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::Sales);
            return CompanionJson::written(db, [&] { return store.quote(request.userId(), request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
    // The new demand is a write of the second version only.
    router.add("POST", v2(QStringLiteral("/companion/bookings")),
        [&context, &db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::Sales);
            return CompanionJson::written(db, [&] {
                return CompanionJson::booking(context, store.create(request.userId(), request.json(), times::nowMs()));
            });
        },
        CompanionJson::kWrite);
}
