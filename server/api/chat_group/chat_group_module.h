#pragma once

#include "core/server_module.h"

#include <memory>

class ChatGroupAdminResource;
class ChatGroupCaptureResource;
class ChatGroupCreationResource;
class ChatGroupInvitationResource;
class ChatGroupGovernanceResource;
class ChatGroupMembershipResource;
class ChatGroupNoticeResource;
class ChatGroupPinResource;
class ChatGroupPresenter;
class ChatGroupResource;
class ChatGroupStore;

// Chat groups over REST: the groups of the sample chat world with their members, joining, applications,
// management, pinned messages and the viewer's preferences, kept in step with the chat service's groups.
class ChatGroupModule final : public ServerModule {
public:
    ChatGroupModule();
    ~ChatGroupModule() override;

    [[nodiscard]] const char *name() const override { return "chat_groups"; }
    void createSchema(ServerContext &context) override;
    // Reads the chat world's document (its groups), not one of its own.
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<ChatGroupStore> m_store;
    std::unique_ptr<ChatGroupPresenter> m_presenter;
    std::unique_ptr<ChatGroupResource> m_reads;
    std::unique_ptr<ChatGroupMembershipResource> m_membership;
    std::unique_ptr<ChatGroupAdminResource> m_admin;
    std::unique_ptr<ChatGroupPinResource> m_pins;
    std::unique_ptr<ChatGroupGovernanceResource> m_governance;
    std::unique_ptr<ChatGroupCaptureResource> m_capture;
    std::unique_ptr<ChatGroupNoticeResource> m_notices;
    std::unique_ptr<ChatGroupCreationResource> m_creations;
    std::unique_ptr<ChatGroupInvitationResource> m_invitations;
};
