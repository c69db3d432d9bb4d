#pragma once

#include "core/server_module.h"

#include <memory>

class CommentLikeResource;
class CommentPresenter;
class CommentResource;

// Comments on posts: threads of one level (a reply names its root), likes, and the sample world's comments,
// whose counts the posts carry.
class CommentModule final : public ServerModule {
public:
    CommentModule();
    ~CommentModule() override;

    [[nodiscard]] const char *name() const override { return "comments"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<CommentPresenter> m_presenter;
    std::unique_ptr<CommentResource> m_comments;
    std::unique_ptr<CommentLikeResource> m_likes;
};
