#pragma once

#include "core/server_module.h"

#include <memory>

class ContentTopicResource;
class PostImageResource;
class PostMediaResource;
class PostPresenter;
class PostPublicationResource;
class PostReactionResource;
class PostResource;
class PostWatermarkResource;
class PostWriter;
class WatermarkPolicy;

// Posts: their pictures and topics, likes, bookmarks and views, picture uploads, the two-step publication with
// the author's watermark, and the topics a post can carry. The sample world's posts are painted once.
class PostModule final : public ServerModule {
public:
    PostModule();
    ~PostModule() override;

    [[nodiscard]] const char *name() const override { return "posts"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<PostPresenter> m_presenter;
    std::unique_ptr<PostWriter> m_writer;
    std::unique_ptr<WatermarkPolicy> m_policy;
    std::unique_ptr<PostResource> m_posts;
    std::unique_ptr<PostReactionResource> m_reactions;
    std::unique_ptr<PostMediaResource> m_media;
    std::unique_ptr<PostImageResource> m_images;
    std::unique_ptr<PostWatermarkResource> m_watermark;
    std::unique_ptr<PostPublicationResource> m_publications;
    std::unique_ptr<ContentTopicResource> m_topics;
};
