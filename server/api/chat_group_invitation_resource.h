#pragma once

#include "core/json.h"

#include <QtGlobal>

class ApiRequest;
class ChatGroupPresenter;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;
struct SqlRow;

// Invitations into a group: a member invites people, each invitation waits for its invitee to accept or
// reject it, and its inviter may withdraw it while it waits. Both sides list theirs.
class ChatGroupInvitationResource final {
public:
    ChatGroupInvitationResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter);

    void createSchema();
    void registerRoutes();

private:
    ApiReply invite(ApiRequest &request);
    ApiReply list(ApiRequest &request);
    ApiReply decide(ApiRequest &request);
    ApiReply cancel(ApiRequest &request);
    [[nodiscard]] Json invitationJson(const SqlRow &row, qint64 viewerId) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
    ChatGroupPresenter &m_presenter;
};
