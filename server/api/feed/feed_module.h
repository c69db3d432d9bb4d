/*
 * Owns the presenter and the two resources that borrow it, from route registration until the
 * module is destroyed.
 */
#pragma once

#include "core/server_module.h"

#include <memory>

class BookmarkResource;
class FeedResource;
class PostPresenter;

// The post feeds (discovery, following, one's own posts) and one's bookmarks.
class FeedModule final : public ServerModule {
public:
    FeedModule();
    ~FeedModule() override;

    [[nodiscard]] const char *name() const override { return "feeds"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    // Declared first and so destroyed last, because both resources below hold a reference to it.
    std::unique_ptr<PostPresenter> m_presenter;
    std::unique_ptr<FeedResource> m_feeds;
    std::unique_ptr<BookmarkResource> m_bookmarks;
};
