#pragma once

class ApiRequest;
class ChatGroupPresenter;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Managing a chat group and one's own view of it: the group's name, notice and join policy, its discovery and
// read-receipt switches, member roles, mutes and removals (each against the version the manager saw), and the
// viewer's mute, pin and remark of the group's conversation. Changes reach the chat service's group.
class ChatGroupAdminResource final {
public:
    ChatGroupAdminResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter);

    void registerRoutes();

private:
    ApiReply updateGroup(ApiRequest &request);
    ApiReply updateSwitch(ApiRequest &request, const char *key);
    ApiReply updateMember(ApiRequest &request);
    ApiReply removeMember(ApiRequest &request);
    ApiReply preference(ApiRequest &request);
    ApiReply updatePreference(ApiRequest &request);

    ServerContext &m_context;
    ChatGroupStore &m_store;
    ChatGroupPresenter &m_presenter;
};
