/*
 * Connects three buyer POST routes to the reserve store. Each handler first checks the sales
 * requirement, then makes one store call inside CompanionJson::written, passing the caller's id,
 * the JSON body and one reading of the clock.
 */
#include "api/companion/companion_reserve_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_reserve_store.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

// The handlers capture references to the context, its database, the states and the store, so all
// of these must outlive the router.
void CompanionReserveResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionReserveStore &store)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("POST", QStringLiteral("/companion/quotes"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::Sales);
            return CompanionJson::written(db, [&] { return store.quote(request.userId(), request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/demand-quotes"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::Sales);
            return CompanionJson::written(db, [&] { return store.demandQuote(request.userId(), request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/bookings"),
        [&context, &db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::Sales);
            return CompanionJson::written(db, [&] {
                // The store's record still goes through CompanionJson::booking before it is
                // answered; the two quote routes answer the store's JSON directly.
                return CompanionJson::booking(context, store.create(request.userId(), request.json(), times::nowMs()));
            });
        },
        CompanionJson::kWrite);
}
