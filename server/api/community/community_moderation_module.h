#pragma once

#include "core/server_module.h"

class ApiRequest;
struct ApiReply;

// Community moderation: the moderation capabilities of the signed-in user, an owner's hold of a post or comment
// of the community (handed to the platform at once), the community's report tasks with the owner's answers
// ("hide" or "refer"), and the author's view of the cases about their own content.
class CommunityModerationModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "moderation"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply capabilities(ApiRequest &request) const;
    ApiReply hold(ApiRequest &request) const;
    ApiReply tasks(ApiRequest &request) const;
    ApiReply task(ApiRequest &request) const;
    ApiReply submit(ApiRequest &request) const;
    ApiReply dispositions(ApiRequest &request) const;
    ApiReply disposition(ApiRequest &request) const;

    ServerContext *m_context = nullptr;
};
