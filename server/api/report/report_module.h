#pragma once

#include "core/server_module.h"

class ApiRequest;
struct ApiReply;

// What users tell the platform: reports of a post, a comment, a community, a chat group or a chat message, the
// reporter's own list of reports with their outcome, and help-and-feedback tickets.
class ReportModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "reports"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply submit(ServerContext &context, ApiRequest &request) const;
    ApiReply list(ServerContext &context, ApiRequest &request) const;
    ApiReply detail(ServerContext &context, ApiRequest &request) const;
    ApiReply feedback(ServerContext &context, ApiRequest &request, bool withDiagnostics) const;
};
