#pragma once

#include "core/server_module.h"

#include <memory>

class FriendConversationResource;
class FriendGraph;
class FriendListResource;
class FriendPresenter;
class FriendRequestResource;

// Friends: the friend list, friend requests and their decisions, people to add, the block list, whether a
// direct chat may be sent, and the settings and guards of direct chats; it tells the public profiles how two
// users know each other.
class FriendModule final : public ServerModule {
public:
    FriendModule();
    ~FriendModule() override;

    [[nodiscard]] const char *name() const override { return "friends"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<FriendGraph> m_graph;
    std::unique_ptr<FriendPresenter> m_presenter;
    std::unique_ptr<FriendListResource> m_list;
    std::unique_ptr<FriendRequestResource> m_requests;
    std::unique_ptr<FriendConversationResource> m_conversations;
};
