#pragma once

#include <QtGlobal>

class ApiRequest;
class ChatGroupPresenter;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Joining and leaving chat groups: joining an open group or applying to one that asks for approval, the
// applications its owner and administrators decide, leaving, and the owner's dissolution. Every change of
// membership is carried into the chat service's group, so the chat and the platform agree on who is in it.
class ChatGroupMembershipResource final {
public:
    ChatGroupMembershipResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter);

    void registerRoutes();

private:
    ApiReply join(ApiRequest &request);
    ApiReply leave(ApiRequest &request);
    ApiReply applications(ApiRequest &request);
    ApiReply decide(ApiRequest &request);
    ApiReply dissolve(ApiRequest &request);
    // Makes the user an active member (again) and tells the chat service.
    void admit(qint64 groupId, qint64 userId, qint64 atMs);

    ServerContext &m_context;
    ChatGroupStore &m_store;
    ChatGroupPresenter &m_presenter;
};
