#pragma once

#include "core/json.h"

#include <QString>

class ApiRequest;
class ChatGroupPresenter;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Creating a group in two halves, as the hosted chat service needs: the platform reserves the group and hands
// out a creation grant; the creator's client creates the chat service group with the grant in its introduction,
// which the chat service checks here before it accepts the reserved id; then the group is active. A grant that
// expired is handed out again while the chat service has not seen the group.
class ChatGroupCreationResource final {
public:
    ChatGroupCreationResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter);

    void createSchema();
    void registerRoutes();

private:
    ApiReply create(ApiRequest &request);
    ApiReply recover(ApiRequest &request);
    ApiReply confirm(ApiRequest &request);
    [[nodiscard]] bool reservationHolds(const QString &imGroupId, const QString &creator, const QString &introduction) const;
    // The chat service has the group: it becomes active with its first members.
    void complete(qint64 groupId);
    [[nodiscard]] Json authorization(qint64 groupId, qint64 viewerId) const;

    ServerContext &m_context;
    ChatGroupStore &m_store;
    ChatGroupPresenter &m_presenter;
};
