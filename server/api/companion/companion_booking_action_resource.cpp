/*
 * Maps the booking and contact grant routes onto CompanionBookingActionStore. A handler checks the
 * service state, takes the id from the path and runs the store call inside CompanionJson::written.
 * Calls that change a booking pass the result through CompanionJson::booking, while decisions on a
 * grant and its revocation return the small grant object as it is. Versions and other body fields
 * are checked by the store, not here.
 */
#include "api/companion/companion_booking_action_resource.h"

#include "api/companion/companion_booking_action_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

void CompanionBookingActionResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionBookingActionStore &actions)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    // These actions differ only in their last path segment, which act uses to choose its branch. A
    // name added here needs a matching branch there, or the request ends as not found.
    for (const char *subPath : { "candidate-decisions", "confirm-zero-payment", "cancel", "fulfillment-events", "changes",
             "disputes", "reviews" }) {
        const QString sub = QString::fromLatin1(subPath);
        // sub is captured by value because the handler runs long after the loop variable is gone;
        // the references point to objects that must outlive the router.
        router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/") + sub,
            [&context, &db, &states, &actions, sub](ApiRequest &request) {
                states.require(request, CompanionNeed::On);
                const QString id = request.param(QStringLiteral("booking_id"));
                return CompanionJson::written(db, [&] {
                    return CompanionJson::booking(context, actions.act(request.userId(), id, sub, request.json(), times::nowMs()));
                });
            },
            CompanionJson::kWrite);
    }
    router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/delegate-grants"),
        [&context, &db, &states, &actions](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString id = request.param(QStringLiteral("booking_id"));
            return CompanionJson::written(db, [&] {
                return CompanionJson::booking(context, actions.invite(request.userId(), id, request.json(), times::nowMs()));
            });
        },
        CompanionJson::kWrite);
    // Reading one's invitations needs only the history level, whereas answering or revoking one
    // needs the service on. grantsOf takes no cursor or limit, so the whole list goes out in one
    // reply.
    router.addBoth("GET", QStringLiteral("/companion/delegate-grants"), [&states, &actions](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(ApiReply::page(actions.grantsOf(request.userId(), times::nowMs()), {}));
    });
    // The grant id is enough here, since the store finds the booking through the grant's row and
    // uses the caller's id to check that the grant was addressed to them.
    router.addBoth("POST", QStringLiteral("/companion/delegate-grants/:grant_id/decisions"),
        [&db, &states, &actions](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString id = request.param(QStringLiteral("grant_id"));
            return CompanionJson::written(db, [&] { return actions.decide(request.userId(), id, request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/delegate-grants/:grant_id/revoke"),
        [&db, &states, &actions](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString id = request.param(QStringLiteral("grant_id"));
            return CompanionJson::written(db, [&] { return actions.revoke(request.userId(), id, request.json(), times::nowMs()); });
        },
        CompanionJson::kWrite);
}
