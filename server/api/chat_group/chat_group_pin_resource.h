#pragma once

#include <QtGlobal>

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// The messages pinned above a group conversation: up to ten per group, newest pin first, under one version that
// every pin or unpin names in "If-Match". Members read them; the owner and administrators change them.
class ChatGroupPinResource final {
public:
    ChatGroupPinResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    void registerRoutes();

private:
    ApiReply pins(ApiRequest &request);
    ApiReply pin(ApiRequest &request);
    ApiReply unpin(ApiRequest &request, bool all);
    // The group of the route when the caller is an active member of it (a manager when `manage`), else refused.
    qint64 groupFor(ApiRequest &request, bool manage) const;
    // Refuses an If-Match that is not the group's current pin version.
    void checkVersion(ApiRequest &request, qint64 groupId) const;
    [[nodiscard]] ApiReply state(qint64 groupId) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
};
