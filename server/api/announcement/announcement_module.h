#pragma once

#include "core/server_module.h"

class ApiRequest;
struct ApiReply;

// The platform's official announcements: the list, one announcement, and each user's read mark.
class AnnouncementModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "announcements"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply list(ServerContext &context, ApiRequest &request) const;
    ApiReply detail(ServerContext &context, ApiRequest &request) const;
    ApiReply markRead(ServerContext &context, ApiRequest &request) const;
};
