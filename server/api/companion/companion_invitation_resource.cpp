/*
 * Puts the invitation programme on the router. Each handler first has the service state checked,
 * then takes its parameters from the request and hands them to CompanionInvitationStore, which
 * holds the rules. The two lists are answered as pages straight from the store; the two writes go
 * through CompanionJson::written, so what the store inserts for a request stays or goes as a
 * whole.
 */
#include "api/companion/companion_invitation_resource.h"

#include "api/companion/companion_invitation_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

void CompanionInvitationResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionInvitationStore &invitations)
{
    // The handlers run long after this call. db is itself a reference to context.db, so capturing
    // it by reference stays valid as long as the context lives; the states and the store must live
    // that long too.
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/invitation-campaigns"), [&states, &invitations](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(invitations.campaigns(request.cursor(), request.limit()));
    });
    router.addBoth("GET", QStringLiteral("/companion/invitations"), [&states, &invitations](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(
            invitations.invitations(request.userId(), request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/invitation-codes"),
        [&db, &states, &invitations](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString campaignId = request.requireText("campaign_id", QStringLiteral("请选择邀请活动"));
            // The first ask for a campaign inserts the user's code, which is why this is a write.
            return CompanionJson::written(db, [&] { return invitations.code(request.userId(), campaignId, times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("POST", QStringLiteral("/companion/invitations/bind"),
        [&db, &states, &invitations](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            // Missing fields become empty text and reach bind, which refuses them with its own
            // messages.
            const QString code = request.optionalText("code").value_or(QString());
            const QString installation = request.optionalText("installation_id").value_or(QString());
            const QString firstOpenAt = request.optionalText("first_open_at").value_or(QString());
            return CompanionJson::written(
                db, [&] { return invitations.bind(request.userId(), code, installation, firstOpenAt, times::nowMs()); });
        },
        CompanionJson::kWrite);
}
