#pragma once

#include "core/server_module.h"

#include <memory>

class MembershipStore;

// Membership as the built screens read it: the status (display-only), the module switches, the benefits
// summary and the member decorations. In the sample world 10001 is a member with a frame, a theme and the badge.
class MembershipModule final : public ServerModule {
public:
    MembershipModule();
    ~MembershipModule() override;

    [[nodiscard]] const char *name() const override { return "membership"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    Json m_world;
    std::unique_ptr<MembershipStore> m_members;
};
