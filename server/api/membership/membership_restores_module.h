#pragma once

#include "core/server_module.h"

// The restores of App Store purchases that the account's devices registered, as they are read back:
// GET "/me/membership-operations/:operation_id". A restore is registered and enumerated on an iOS device; this
// desktop platform only answers where one stands. Each stored operation belongs to one account; any other
// operation id, or another account's, is answered with the state "not_found", as the operations service does.
class MembershipRestoresModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "membership_restores"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;
};
