#pragma once

#include "core/server_module.h"

class ApiRequest;
struct ApiReply;

// Activities: time-boxed campaigns that users join by publishing a post under the participation topic,
// one entry per user.
class ActivityModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "activities"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply detail(ServerContext &context, ApiRequest &request) const;
};
