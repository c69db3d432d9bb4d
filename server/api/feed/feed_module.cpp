/*
 * Sets up storage for the bookmark groups and wires the feed and bookmark routes to one shared
 * presenter.
 */
#include "api/feed/feed_module.h"

#include "api/feed/bookmark_group_store.h"
#include "api/feed/bookmark_resource.h"
#include "api/feed/feed_resource.h"
#include "api/membership/membership_store.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "core/times.h"

FeedModule::FeedModule() = default;
FeedModule::~FeedModule() = default;

void FeedModule::createSchema(ServerContext &context)
{
    // The feeds read the tables of posts, creators and bookmarks; the bookmark groups are their own.
    const MembershipStore members(context.db);
    BookmarkGroupStore(context.db, members).createSchema();
}

void FeedModule::seed(ServerContext &context, const Json &world)
{
    const MembershipStore members(context.db);
    // Seeding assigns groups to existing bookmarks and inserts removed posts, so the tables and
    // bookmarks it touches must be there first. The store is temporary; its data lives in the
    // database.
    BookmarkGroupStore(context.db, members).seed(world, times::nowMs());
}

void FeedModule::registerRoutes(ServerContext &context)
{
    m_presenter = std::make_unique<PostPresenter>(context);
    m_feeds = std::make_unique<FeedResource>(context, *m_presenter);
    m_bookmarks = std::make_unique<BookmarkResource>(context, *m_presenter);
    m_feeds->registerRoutes();
    m_bookmarks->registerRoutes();
}
