#pragma once

#include "core/server_module.h"

#include <memory>

class InterestCatalog;
class MediaAssetStore;

// Profile completion of a new account and the interest catalogue ("/interest-categories") it picks from.
class OnboardingModule final : public ServerModule {
public:
    OnboardingModule();
    ~OnboardingModule() override;

    [[nodiscard]] const char *name() const override { return "onboarding"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<InterestCatalog> m_interests;
    std::unique_ptr<MediaAssetStore> m_assets;
};
