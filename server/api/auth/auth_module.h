#pragma once

#include "core/server_module.h"

#include <memory>

struct AuthServices;

// Signing in and out: sessions by password, SMS code (and the refusal of outside accounts), SMS codes,
// registration, password reset, setup and change, token refresh and the end of the current session.
class AuthModule final : public ServerModule {
public:
    AuthModule();
    ~AuthModule() override;

    [[nodiscard]] const char *name() const override { return "auth"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<AuthServices> m_services;
};
