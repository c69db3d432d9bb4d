#pragma once

#include "core/server_module.h"

#include <memory>

class LegalConsentStore;
class LegalReleases;

// The legal side of the platform: the releases it knows, the remote updates it publishes, the documents on its
// legal web address and the consents every account gave.
class LegalModule final : public ServerModule {
public:
    LegalModule();
    ~LegalModule() override;

    [[nodiscard]] const char *name() const override { return "legal"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<LegalReleases> m_releases;
    std::unique_ptr<LegalConsentStore> m_consents;
};
