#pragma once

#include "core/server_module.h"

// The sample world's people (users with avatars and passwords) and the served media folder.
class AccountsModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "accounts"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;
};
