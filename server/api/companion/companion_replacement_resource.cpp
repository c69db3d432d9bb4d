/*
 * Connects the replacement-offer routes to the offer store, which holds the rules about who may
 * read or act. Reads need the service state History and writes need On. Both pass the current time
 * in, because the store lets offers lapse while it loads them. An empty result from a read becomes
 * a not-found error, while the refusals of a decision or handover are thrown by the store itself.
 */
#include "api/companion/companion_replacement_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_replacement_store.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

void CompanionReplacementResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionReplacementStore &offers)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/provider/replacement-offers"), [&states, &offers](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        // A user without offers gets an empty page, not an error.
        return ApiReply::ok(ApiReply::page(offers.providerOffers(request.userId(), times::nowMs()), {}));
    });
    router.addBoth("GET", QStringLiteral("/companion/bookings/:booking_id/replacement-offers"),
        [&states, &offers](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            std::optional<Json> items
                = offers.bookingOffers(request.userId(), request.param(QStringLiteral("booking_id")), times::nowMs());
            // An unknown booking and one that belongs to others give the same answer; a booking
            // without offers gives an empty page.
            if (!items)
                throw ApiError::notFound(QStringLiteral("订单不存在"));
            return ApiReply::ok(ApiReply::page(std::move(*items), {}));
        });
    router.addBoth("GET", QStringLiteral("/companion/replacement-offers/:replacement_id"), [&states, &offers](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        std::optional<Json> found
            = offers.offer(request.userId(), request.param(QStringLiteral("replacement_id")), times::nowMs());
        if (!found)
            throw ApiError::notFound(QStringLiteral("替换记录不存在"));
        return ApiReply::ok(std::move(*found));
    });
    router.addBoth("POST", QStringLiteral("/companion/replacement-offers/:replacement_id/decisions"),
        [&db, &states, &offers](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            // The version the client last saw; the store refuses the decision if the offer has
            // changed since.
            const qint64 version = request.requireInteger("expected_version");
            // A missing decision becomes empty text, which the store refuses as neither accept nor
            // reject.
            const QString decision = request.optionalText("decision").value_or(QString());
            const QString id = request.param(QStringLiteral("replacement_id"));
            return CompanionJson::written(
                db, [&] { return offers.decide(request.userId(), id, version, decision, times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/replacement-offers/:replacement_id/handover"),
        [&db, &states, &offers](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 version = request.requireInteger("expected_version");
            // A missing code becomes empty text, which the store refuses like a wrong code once
            // the offer's state and version have passed.
            const QString code = request.optionalText("code").value_or(QString());
            const QString id = request.param(QStringLiteral("replacement_id"));
            return CompanionJson::written(
                db, [&] { return offers.handover(request.userId(), id, version, code, times::nowMs()); });
        },
        CompanionJson::kWrite);
}
