/*
 * Maps PUT and DELETE on a community's membership to one handler, which calls the membership
 * service and reports the outcome. Errors from the service, such as an unknown community or an
 * owner trying to leave, pass through.
 */
#include "api/community/community_membership_resource.h"

#include "api/community/community_membership.h"
#include "core/server_context.h"
#include "http/api_router.h"

CommunityMembershipResource::CommunityMembershipResource(ServerContext &context, CommunityMembership &membership)
    : m_context(context)
    , m_membership(membership)
{
}

void CommunityMembershipResource::registerRoutes()
{
    const QString path = v1(QStringLiteral("/communities/:community_id/membership"));
    m_context.router.add("PUT", path, [this](ApiRequest &request) { return change(request, true); },
        {RouteAccess::User, true});
    m_context.router.add("DELETE", path, [this](ApiRequest &request) { return change(request, false); });
}

ApiReply CommunityMembershipResource::change(ApiRequest &request, bool join)
{
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    const bool changed = join ? m_membership.join(communityId, request.userId())
                              : m_membership.leave(communityId, request.userId());
    Json data = Json::object();
    data["community_id"] = communityId;
    // Both calls end in the requested state or throw, so the request itself tells the membership;
    // "changed" tells whether this call brought it about.
    data["joined"] = join;
    data["changed"] = changed;
    // Read after the change, so the count already includes it.
    data["member_count"] = m_membership.memberCount(communityId);
    return ApiReply::ok(data);
}
