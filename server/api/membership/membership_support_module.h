#pragma once

#include "core/server_module.h"

#include <memory>

class MembershipSupportStore;

// Membership support: questions about payments, restores, refunds, subscriptions and periods, their
// supplements and the service's replies. In the sample world 10001 has a replied question, one that waits for
// more information, and one whose texts hold markup.
class MembershipSupportModule final : public ServerModule {
public:
    MembershipSupportModule();
    ~MembershipSupportModule() override;

    [[nodiscard]] const char *name() const override { return "membership_support"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    Json m_world;
    std::unique_ptr<MembershipSupportStore> m_store;
};
