/*
 * Lets staff take an open booking request and give it back, leaving the rules to
 * CompanionClaimStore. Both handlers check the service state, read the expected version and the
 * booking id, and run the store call through CompanionJson::written. The booking the store returns
 * is passed through CompanionJson::booking before it is answered.
 */
#include "api/companion/companion_claim_resource.h"

#include "api/companion/companion_claim_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

void CompanionClaimResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionClaimStore &claims)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/claim"),
        [&context, &db, &states, &claims](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            const QString id = request.param(QStringLiteral("booking_id"));
            // The conversion to the reply form happens inside the callable, together with the
            // claim. The clock is read there as well, so the hold starts when the claim is carried
            // out.
            return CompanionJson::written(db, [&] {
                return CompanionJson::booking(context, claims.claim(request.userId(), id, version, times::nowMs()));
            });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/withdraw-claim"),
        [&context, &db, &states, &claims](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            const QString id = request.param(QStringLiteral("booking_id"));
            return CompanionJson::written(db, [&] {
                return CompanionJson::booking(context, claims.withdraw(request.userId(), id, version, times::nowMs()));
            });
        },
        CompanionJson::kWrite);
}
