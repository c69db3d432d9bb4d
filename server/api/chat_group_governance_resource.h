#pragma once

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Handing a group over, naming and unnaming administrators (management changes, carried out at once here and
// answered as completed), the read marks of management notices, and invite codes: made by the owner or an
// administrator, redeemed by anybody who has one.
class ChatGroupGovernanceResource final {
public:
    ChatGroupGovernanceResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    void registerRoutes();

private:
    ApiReply submitChange(ApiRequest &request);
    ApiReply pendingChange(ApiRequest &request);
    ApiReply showChange(ApiRequest &request);
    ApiReply retryChange(ApiRequest &request);
    ApiReply createInviteCode(ApiRequest &request);
    ApiReply redeemInviteCode(ApiRequest &request);

    ServerContext &m_context;
    ChatGroupStore &m_store;
};
