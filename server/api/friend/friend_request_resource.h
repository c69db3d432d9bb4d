#pragma once

#include <QtGlobal>

class ApiRequest;
class FriendGraph;
class FriendPresenter;
struct ApiReply;
struct ServerContext;

// Friend requests: the incoming and outgoing lists, sending one, accepting or rejecting it, and withdrawing it.
// An accepted request makes the two friends and opens their direct chat with a greeting; a new request reaches
// the receiver's notifications.
class FriendRequestResource final {
public:
    FriendRequestResource(ServerContext &context, FriendGraph &graph, FriendPresenter &presenter);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply create(ApiRequest &request);
    ApiReply decide(ApiRequest &request);
    ApiReply cancel(ApiRequest &request);
    [[nodiscard]] ApiReply requestAnswer(qint64 viewerId, qint64 requestId) const;

    ServerContext &m_context;
    FriendGraph &m_graph;
    FriendPresenter &m_presenter;
};
