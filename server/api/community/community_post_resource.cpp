/*
 * Answers the post list of one community, for signed-in and anonymous readers alike. The sort
 * parameter picks a filter and an order, the post listing helpers turn them into a page of ids,
 * and the presenter builds the reply for the viewer. Every order leaves out held posts.
 */
#include "api/community/community_post_resource.h"

#include "api/post/post_listing.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// A post a manager has held is hidden from the community while the platform reviews it, and stays hidden once
// the removal is confirmed; a revoked hold shows it again.
const char *const kCommunityShownPosts
    = "p.community_id = ? AND NOT EXISTS (SELECT 1 FROM moderation_cases m WHERE m.target_type = 'post'"
      " AND m.target_id = p.id AND m.hold_id IS NOT NULL AND m.status IN ('platform_pending', 'confirmed'))";
// The same exclusion, narrowed to featured posts; a change to the hold rule has to be made in both
// texts. Each needs the posts table under the alias p and has one placeholder, filled by the
// communityId that list passes last.
const char *const kCommunityShownFeaturedPosts
    = "p.community_id = ? AND p.is_featured = 1 AND NOT EXISTS (SELECT 1 FROM moderation_cases m"
      " WHERE m.target_type = 'post' AND m.target_id = p.id AND m.hold_id IS NOT NULL"
      " AND m.status IN ('platform_pending', 'confirmed'))";

} // namespace

CommunityPostResource::CommunityPostResource(ServerContext &context, PostPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
{
}

void CommunityPostResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/communities/:community_id/posts")),
        [this](ApiRequest &request) { return list(request); }, {RouteAccess::OptionalUser});
}

ApiReply CommunityPostResource::list(ApiRequest &request)
{
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    // Checked first so that an unknown community answers not found and not an empty page.
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ?", communityId) == 0)
        throw ApiError::notFound(QStringLiteral("社区不存在或已关闭"));
    // A missing, blank or "latest" sort means newest first, and an unknown one is a bad request.
    // For "hot", 10 likes, 4 comments and 100 views score 30 + 20 + 5 = 55; equal scores fall back
    // to the later publication, then the higher id.
    const QString sort = request.query(QStringLiteral("sort")).value_or(QStringLiteral("latest")).trimmed();
    const QString cursor = request.cursor();
    const int limit = request.limit(20, 50);
    IdPage page;
    if (sort == QLatin1String("latest") || sort.isEmpty())
        page = postListing::newest(m_context.db, kCommunityShownPosts, cursor, limit, communityId);
    else if (sort == QLatin1String("featured"))
        page = postListing::newest(m_context.db, kCommunityShownFeaturedPosts, cursor, limit, communityId);
    else if (sort == QLatin1String("hot"))
        page = postListing::ranked(m_context.db, kCommunityShownPosts,
            "(p.like_count * 3 + p.comment_count * 5 + p.view_count / 20) DESC, p.published_at DESC, p.id DESC", cursor,
            limit, communityId);
    else
        throw ApiError::badRequest(QStringLiteral("sort 参数无效"));
    return ApiReply::ok(m_presenter.page(page, request.userId()));
}
