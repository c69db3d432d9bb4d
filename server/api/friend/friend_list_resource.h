#pragma once

class ApiRequest;
class FriendGraph;
class FriendPresenter;
struct ApiReply;
struct ServerContext;

// The friend list (with an ETag, so an unchanged list is a 304), removing a friend, people to add (search and
// recommendations), the block list, and whether the signed-in user may message a peer directly.
class FriendListResource final {
public:
    FriendListResource(ServerContext &context, FriendGraph &graph, FriendPresenter &presenter);

    void registerRoutes();

private:
    ApiReply friends(ApiRequest &request);
    ApiReply removeFriend(ApiRequest &request);
    ApiReply candidates(ApiRequest &request);
    ApiReply recommendations(ApiRequest &request);
    ApiReply block(ApiRequest &request);
    ApiReply unblock(ApiRequest &request);
    ApiReply blockedUsers(ApiRequest &request);
    ApiReply sendAuthorization(ApiRequest &request);

    ServerContext &m_context;
    FriendGraph &m_graph;
    FriendPresenter &m_presenter;
};
