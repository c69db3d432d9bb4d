/*
 * Carries the negotiated cancellation of a booking from HTTP to CompanionChangeStore, which holds
 * the rules on roles, states and amounts. Each handler first calls states.require, then takes its
 * values from the request and passes them on with the caller's user id. Reading the list asks for
 * CompanionNeed::History, while the writes ask for CompanionNeed::On. The writes hand their store
 * call to CompanionJson::written, and the record the store returns is what they answer.
 */
#include "api/companion/companion_cancellation_resource.h"

#include "api/companion/companion_change_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// The text of a body field that may hold nothing but spaces (the store refuses it with its own message).
QString cancellationReasonOf(const ApiRequest &request)
{
    // A missing reason or one of another type, such as {"reason": 5}, becomes empty text, so
    // requestCancellation refuses it like a blank one.
    const Json &body = request.json();
    const Json &reason = body.value("reason", Json());
    return reason.is_string() ? json::text(reason.get<std::string>()) : QString();
}

} // namespace

// The handlers keep references to states, store and the context's database, so these must live as
// long as the routes do.
void CompanionCancellationResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionChangeStore &store)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id/cancellation-requests"),
        [&states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            return ApiReply::ok(ApiReply::page(
                store.cancellationRequests(request.userId(), request.param(QStringLiteral("booking_id"))), {}));
        });
    router.addBoth("POST", QStringLiteral("/companion/bookings/:booking_id/cancellation-requests"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            const QString reason = cancellationReasonOf(request);
            const QString id = request.param(QStringLiteral("booking_id"));
            return CompanionJson::written(
                db, [&] { return store.requestCancellation(request.userId(), id, version, reason, times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/cancellation-requests/:request_id/decisions"),
        [&db, &states, &store](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            // A missing decision becomes empty text, which decideCancellation refuses because it
            // is neither "accept" nor "reject".
            const QString decision = request.optionalText("decision").value_or(QString());
            const QString id = request.param(QStringLiteral("request_id"));
            return CompanionJson::written(
                db, [&] { return store.decideCancellation(request.userId(), id, version, decision, times::nowMs()); });
        },
        CompanionJson::kWrite);
}
