#pragma once

class ApiRequest;
class CommunityMembership;
class CreatorPresenter;
struct ApiReply;
struct ServerContext;

// Following creators ("/me/followed-creators": the list, PUT to follow, DELETE to unfollow; repeating either
// changes nothing and says so) and joining a creator's entry community.
class CreatorFollowResource final {
public:
    CreatorFollowResource(ServerContext &context, CreatorPresenter &creators, CommunityMembership &membership);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply setFollowing(ApiRequest &request, bool following);
    ApiReply enterCommunity(ApiRequest &request);

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    CommunityMembership &m_membership;
};
