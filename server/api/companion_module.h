#pragma once

#include "core/server_module.h"

#include <memory>

class CompanionStore;

// The companion service as the home and mine entries read it: its status, a small catalogue, the sample
// world's bookings and benefit accounts. Its writes point to the phone app.
class CompanionModule final : public ServerModule {
public:
    CompanionModule();
    ~CompanionModule() override;

    [[nodiscard]] const char *name() const override { return "companion"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    Json m_world;
    std::unique_ptr<CompanionStore> m_store;
};
