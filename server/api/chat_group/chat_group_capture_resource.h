#pragma once

#include <QtGlobal>

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Screen-capture alerts of group chats: a member's capture context (the ids that bind the membership to the
// group's chat and the account whose notices are genuine) and the reports of captures a member's device saw.
// Each accepted report, once per client event id, posts a notice into the group from the platform's notice
// account, in the notice format every member's client checks.
class ChatGroupCaptureResource final {
public:
    ChatGroupCaptureResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    void registerRoutes();

private:
    ApiReply context(ApiRequest &request);
    ApiReply report(ApiRequest &request);
    // The group of the route when the caller is an active member of an active group, else refused.
    qint64 groupFor(ApiRequest &request) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
};
