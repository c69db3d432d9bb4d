/*
 * Exposes a booking's schedule changes over HTTP and leaves every decision about them to
 * CompanionChangeStore. Handlers check the service state first, with CompanionNeed::History for
 * reads and CompanionNeed::On for writes. A write reads the version the caller last saw, then runs
 * the store call through CompanionJson::written.
 */
#include "api/companion/companion_change_resource.h"

#include "api/companion/companion_change_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "http/api_router.h"

// The registered handlers capture states, store and the context's database by reference, so these
// must outlive the router's use of them.
void CompanionChangeResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionChangeStore &store)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id/changes"), [&states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(ApiReply::page(store.changes(request.userId(), request.param(QStringLiteral("booking_id"))), {}));
    });
    router.addBoth("GET", QStringLiteral("/companion/changes/:change_id"), [&states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(store.change(request.userId(), request.param(QStringLiteral("change_id"))));
    });
    router.addBoth("POST", QStringLiteral("/companion/changes/:change_id/decisions"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            // An absent decision is passed on as empty text, which decideChange rejects before it
            // looks up the change.
            const QString decision = request.optionalText("decision").value_or(QString());
            const QString id = request.param(QStringLiteral("change_id"));
            return CompanionJson::written(db, [&] { return store.decideChange(request.userId(), id, version, decision); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/changes/:change_id/confirm"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            // No decision is read here: confirming takes only the version, and the store checks
            // that both parties have accepted.
            const QString id = request.param(QStringLiteral("change_id"));
            return CompanionJson::written(db, [&] { return store.confirmChange(request.userId(), id, version); });
        },
        CompanionJson::kWrite);
}
