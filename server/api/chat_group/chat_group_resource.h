#pragma once

#include <optional>

class ApiRequest;
class ChatGroupPresenter;
class ChatGroupStore;
struct ApiReply;
struct ChatGroupRecord;
struct ServerContext;

// Reading chat groups: one group, its members and mention candidates, the viewer's groups, recommended groups,
// a group by its code, whether read receipts go with a send, and the group view of message senders.
class ChatGroupResource final {
public:
    ChatGroupResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter);

    void registerRoutes();

private:
    ApiReply detail(ApiRequest &request);
    ApiReply members(ApiRequest &request, bool mentionCandidates);
    ApiReply mine(ApiRequest &request);
    ApiReply recommendations(ApiRequest &request);
    ApiReply search(ApiRequest &request);
    ApiReply sendAuthorization(ApiRequest &request);
    ApiReply resolveProfiles(ApiRequest &request);
    // The group of the route, or a 404.
    [[nodiscard]] ChatGroupRecord groupOf(ApiRequest &request) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
    ChatGroupPresenter &m_presenter;
};
