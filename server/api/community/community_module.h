#pragma once

#include "core/server_module.h"

#include <memory>

class CommunityMembership;
class CommunityMembershipResource;
class CommunityPostResource;
class CommunityPresenter;
class CommunityResource;
class PostPresenter;

// Communities: the six of the sample world with their covers and members, joining and leaving, their posts, and
// the owner's cover change.
class CommunityModule final : public ServerModule {
public:
    CommunityModule();
    ~CommunityModule() override;

    [[nodiscard]] const char *name() const override { return "communities"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<CommunityPresenter> m_presenter;
    std::unique_ptr<PostPresenter> m_posts;
    std::unique_ptr<CommunityMembership> m_membership;
    std::unique_ptr<CommunityResource> m_communities;
    std::unique_ptr<CommunityMembershipResource> m_membershipResource;
    std::unique_ptr<CommunityPostResource> m_postResource;
};
