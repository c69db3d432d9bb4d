#pragma once

#include "core/server_module.h"

#include <memory>

class CommunityPresenter;
class CreatorPresenter;
class PostPresenter;
class ApiRequest;
struct ApiReply;

// Search across the platform: creators by name or introduction, posts by title or text, communities by name or
// description, one page of each kind per reply; and the hot keywords of the sample world.
class SearchModule final : public ServerModule {
public:
    SearchModule();
    ~SearchModule() override;

    [[nodiscard]] const char *name() const override { return "search"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply results(ServerContext &context, ApiRequest &request) const;
    ApiReply hotKeywords(ServerContext &context) const;

    std::unique_ptr<PostPresenter> m_posts;
    std::unique_ptr<CreatorPresenter> m_creators;
    std::unique_ptr<CommunityPresenter> m_communities;
};
