#pragma once

#include "core/server_module.h"

#include <memory>

class CommunityMembership;
class CreatorFollowResource;
class CreatorPresenter;
class CreatorResource;
class PostPresenter;
class UserProfileResource;

// Creators (creator id = user id): their profiles and categories, the follows of the sample world, the ranked
// lists, creator pages and public user profiles.
class CreatorModule final : public ServerModule {
public:
    CreatorModule();
    ~CreatorModule() override;

    [[nodiscard]] const char *name() const override { return "creators"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<CreatorPresenter> m_creators;
    std::unique_ptr<PostPresenter> m_posts;
    std::unique_ptr<CommunityMembership> m_membership;
    std::unique_ptr<CreatorResource> m_creatorResource;
    std::unique_ptr<CreatorFollowResource> m_followResource;
    std::unique_ptr<UserProfileResource> m_profileResource;
};
