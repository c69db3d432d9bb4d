/*
 * Builds the presenter and the two resources sharing it when routes are registered, and has no
 * tables or seed data of its own.
 */
#include "api/feed_module.h"

#include "api/bookmark_resource.h"
#include "api/feed_resource.h"
#include "api/post_presenter.h"

FeedModule::FeedModule() = default;
FeedModule::~FeedModule() = default;

void FeedModule::createSchema(ServerContext &)
{
    // The feeds read the tables of posts, creators and bookmarks.
}

void FeedModule::seed(ServerContext &, const Json &)
{
}

void FeedModule::registerRoutes(ServerContext &context)
{
    // Built first, since both resources take a reference to it.
    m_presenter = std::make_unique<PostPresenter>(context);
    m_feeds = std::make_unique<FeedResource>(context, *m_presenter);
    m_bookmarks = std::make_unique<BookmarkResource>(context, *m_presenter);
    m_feeds->registerRoutes();
    m_bookmarks->registerRoutes();
}
