/*
 * Answers three post lists that differ in the SQL condition they give to postListing::newest. That
 * call picks a page of ids from the cursor and limit, and the presenter turns the page into the
 * reply for the viewer.
 */
#include "api/feed/feed_resource.h"

#include "api/post/post_listing.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

FeedResource::FeedResource(ServerContext &context, PostPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
{
}

void FeedResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    // The one route here that is registered with optional sign-in; the other two keep the router's
    // default access.
    router.add("GET", v1(QStringLiteral("/feeds/discovery")), [this](ApiRequest &request) { return discovery(request); },
        {RouteAccess::OptionalUser});
    router.add("GET", v1(QStringLiteral("/feeds/following")), [this](ApiRequest &request) { return following(request); });
    router.add("GET", v1(QStringLiteral("/me/posts")), [this](ApiRequest &request) { return mine(request); });
}

ApiReply FeedResource::discovery(ApiRequest &request)
{
    // The condition is true for any post, so this feed adds no restriction of its own.
    const IdPage page = postListing::newest(m_context.db, "1 = 1", request.cursor(), request.limit(20, 50));
    return ApiReply::ok(m_presenter.page(page, request.userId()));
}

ApiReply FeedResource::following(ApiRequest &request)
{
    const IdPage page = postListing::newest(m_context.db,
        "p.creator_id IN (SELECT f.creator_id FROM creator_follows f WHERE f.follower_id = ?)", request.cursor(),
        request.limit(20, 50), request.userId());
    return ApiReply::ok(m_presenter.page(page, request.userId()));
}

ApiReply FeedResource::mine(ApiRequest &request)
{
    const QString postType = request.query(QStringLiteral("post_type")).value_or(QString()).trimmed();
    if (!postType.isEmpty() && postType != QLatin1String("personal") && postType != QLatin1String("creator")
        && postType != QLatin1String("community"))
        throw ApiError::badRequest(QStringLiteral("post_type 参数无效"));
    // postType is bound twice: an empty value makes the first test true and lists all types, while
    // "personal" leaves just the posts of that type.
    const IdPage page = postListing::newest(m_context.db, "p.author_id = ? AND (? = '' OR p.post_type = ?)",
        request.cursor(), request.limit(20, 50), request.userId(), postType, postType);
    return ApiReply::ok(m_presenter.page(page, request.userId()));
}
