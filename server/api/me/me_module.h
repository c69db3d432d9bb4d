#pragma once

#include "core/server_module.h"

#include <memory>

class InterestCatalog;
class MediaAssetStore;
class ProfileOptions;

// The signed-in user's own account: the profile (GET "/me", PATCH "/me/profile") with its regions,
// occupations and creator identities from the sample world's "me" document, and the pictures it uploads for
// its avatar and the rest ("/media/images").
class MeModule final : public ServerModule {
public:
    MeModule();
    ~MeModule() override;

    [[nodiscard]] const char *name() const override { return "me"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<ProfileOptions> m_options;
    std::unique_ptr<InterestCatalog> m_interests;
    std::unique_ptr<MediaAssetStore> m_assets;
};
