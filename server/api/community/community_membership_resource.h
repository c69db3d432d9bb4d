#pragma once

class ApiRequest;
class CommunityMembership;
struct ApiReply;
struct ServerContext;

// "/communities/:id/membership": PUT joins, DELETE leaves; the answer says whether the user is a member now.
class CommunityMembershipResource final {
public:
    CommunityMembershipResource(ServerContext &context, CommunityMembership &membership);

    void registerRoutes();

private:
    ApiReply change(ApiRequest &request, bool join);

    ServerContext &m_context;
    CommunityMembership &m_membership;
};
