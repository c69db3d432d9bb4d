#pragma once

#include "core/json.h"

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// The notices of the groups a user manages: join applications and member invitations waiting for a decision,
// the decided ones and the members who left or were removed ("/me/managed-chat-group-notices", one section a
// page), and the user's own notices about management changes with their read marks.
class ChatGroupNoticeResource final {
public:
    ChatGroupNoticeResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    // "managed_notices" of the chat world: applications (with their source and state), departures and
    // management notices, times given as hours ago.
    void seed(const Json &chatWorld, qint64 nowMs);
    void registerRoutes();

private:
    ApiReply managedNotices(ApiRequest &request);
    ApiReply managementNotices(ApiRequest &request);
    ApiReply markManagementNoticesRead(ApiRequest &request);
    [[nodiscard]] Json applicationJson(qint64 applicationId) const;
    [[nodiscard]] Json departureJson(qint64 departureId) const;
    [[nodiscard]] Json managementNoticeJson(qint64 noticeId) const;
    [[nodiscard]] QString nickname(qint64 userId, const QString &fallback) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
};
