#pragma once

#include "core/json.h"

#include <QtGlobal>

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;
class SqlRow;

// Invitations into a group: a member invites people. In a group that reviews new members each invitation is a
// join application its owner or administrators decide ("member_invite"); in any other group the invitees join
// at once. Invitations of the older kind (sample world) wait for their invitee to accept or reject them, and
// their inviter may withdraw them while they wait. Both sides list theirs.
class ChatGroupInvitationResource final {
public:
    ChatGroupInvitationResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    void seed(const Json &chatWorld, qint64 nowMs);
    void registerRoutes();

private:
    ApiReply invite(ApiRequest &request);
    ApiReply list(ApiRequest &request);
    ApiReply decide(ApiRequest &request);
    ApiReply cancel(ApiRequest &request);
    [[nodiscard]] Json invitationJson(const SqlRow &row, qint64 viewerId) const;
    // The join application an invitation under review waits as; 0 for an invitation of the older kind.
    [[nodiscard]] qint64 reviewApplicationOf(qint64 invitationId) const;
    void admit(qint64 groupId, qint64 userId, qint64 atMs);
    // Each answers the invitation's id; inside the command's transaction.
    qint64 inviteIntoReview(qint64 groupId, qint64 inviter, qint64 invitee, qint64 nowMs);
    qint64 inviteDirectly(qint64 groupId, qint64 inviter, qint64 invitee, qint64 nowMs);

    ServerContext &m_context;
    ChatGroupStore &m_store;
};
