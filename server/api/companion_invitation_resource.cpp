/*
 * Connects the invitation store to four routes: two paged reads and two writes. Each handler
 * checks the service state before it touches the request's fields or the store. The writes run the
 * store call inside a database transaction and build the reply once that has returned, so a
 * refusal thrown by the store leaves the handler without an OK reply. The context's database, the
 * states and the store are captured by reference and must outlive the router.
 */
#include "api/companion_invitation_resource.h"

#include "api/companion_invitation_store.h"
#include "api/companion_service_states.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_router.h"

namespace {

constexpr int kInvitationPageSize = 20;
constexpr int kInvitationPageMax = 50;
const RouteOptions kInvitationWrite{RouteAccess::User, true, {}};

} // namespace

void CompanionInvitationResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionInvitationStore &invitations)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/invitation-campaigns"), [&states, &invitations](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(invitations.campaigns(request.cursor(), request.limit(kInvitationPageSize, kInvitationPageMax)));
    });
    router.addBoth("GET", QStringLiteral("/companion/invitations"), [&states, &invitations](ApiRequest &request) {
        // Asks for History where the campaign list and both writes ask for On, so a user's past
        // invitations hang on a different condition from new ones.
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(
            invitations.invitations(request.userId(), request.cursor(), request.limit(kInvitationPageSize, kInvitationPageMax)));
    });
    router.addBoth("POST", QStringLiteral("/companion/invitation-codes"),
        [&db, &states, &invitations](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QString campaignId = request.requireText("campaign_id", QStringLiteral("请选择邀请活动"));
            // Declared outside the transaction so that the lambda can fill it and the reply can
            // still use it afterwards.
            Json code;
            db.transaction([&] { code = invitations.code(request.userId(), campaignId, times::nowMs()); });
            return ApiReply::ok(code);
        },
        kInvitationWrite);
    router.addBoth("POST", QStringLiteral("/companion/invitations/bind"),
        [&db, &states, &invitations](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            // Absent fields go on as empty strings instead of being refused here, which leaves the
            // decision on them to the store's bind.
            const QString code = request.optionalText("code").value_or(QString());
            const QString installation = request.optionalText("installation_id").value_or(QString());
            const QString firstOpenAt = request.optionalText("first_open_at").value_or(QString());
            Json bound;
            db.transaction([&] { bound = invitations.bind(request.userId(), code, installation, firstOpenAt, times::nowMs()); });
            return ApiReply::ok(bound);
        },
        kInvitationWrite);
}
