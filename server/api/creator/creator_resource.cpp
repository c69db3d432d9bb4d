/*
 * Answers the public creator routes: a filtered, sorted and paged list, one creator's page, and
 * that creator's posts. Each handler checks the request, finds ids or a record through the
 * database, and leaves the JSON to the presenters. The viewer's id goes along with each call so
 * that the answer can reflect who is asking.
 */
#include "api/creator/creator_resource.h"

#include "api/common/page_cursor.h"
#include "api/creator/creator_presenter.h"
#include "api/post/post_listing.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QByteArray>
#include <QHash>

namespace {

// The orders of the creator list; the request only picks one of these constant texts.
const QHash<QString, QByteArray> &sortOrders()
{
    // Each order ends in c.id, which makes it total; with ties left open, offset paging could
    // repeat or skip creators. Creators without published posts have a NULL latest time, which
    // SQLite sorts last in descending order.
    static const QHash<QString, QByteArray> orders{
        {QStringLiteral("comprehensive"), "c.hall_weight DESC, c.follower_count DESC, c.id"},
        {QStringLiteral("followers"), "c.follower_count DESC, c.id"},
        {QStringLiteral("posts"),
            "(SELECT COUNT(*) FROM posts p WHERE p.creator_id = c.id AND p.status = 'published') DESC, c.id"},
        {QStringLiteral("recent_activity"),
            "(SELECT MAX(p.published_at) FROM posts p WHERE p.creator_id = c.id AND p.status = 'published') DESC, c.id"},
        {QStringLiteral("new_creator"), "c.started_at DESC, c.id"},
    };
    return orders;
}

// Missing or blank text means no bound, while "0" is a real bound. Text such as "abc" or "-5" is
// refused with an error naming the parameter, so a returned value is never negative.
std::optional<qint64> followerBound(const ApiRequest &request, const QString &key)
{
    const std::optional<QString> text = request.query(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        throw ApiError::badRequest(QStringLiteral("%1 参数无效").arg(key));
    return value;
}

} // namespace

CreatorResource::CreatorResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts)
    : m_context(context)
    , m_creators(creators)
    , m_posts(posts)
{
}

// OptionalUser lets these routes answer without a signed-in user; the presenter then reports no
// follows.
void CreatorResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/creators")), [this](ApiRequest &request) { return list(request); },
        {RouteAccess::OptionalUser});
    router.add("GET", v1(QStringLiteral("/creators/:creator_id")), [this](ApiRequest &request) { return detail(request); },
        {RouteAccess::OptionalUser});
    router.add("GET", v1(QStringLiteral("/creators/:creator_id/posts")),
        [this](ApiRequest &request) { return posts(request); }, {RouteAccess::OptionalUser});
}

// Reads all parameters before touching the database, so a bad sort or bound fails early.
ApiReply CreatorResource::list(ApiRequest &request)
{
    // "recommend" is not looked up as a category: it clears the filter, just like an absent
    // parameter.
    QString category = request.query(QStringLiteral("category")).value_or(QString()).trimmed();
    if (category == QLatin1String("recommend"))
        category.clear();
    const QString sort = request.query(QStringLiteral("sort")).value_or(QString()).trimmed();
    const auto order = sortOrders().constFind(sort.isEmpty() ? QStringLiteral("comprehensive") : sort);
    if (order == sortOrders().constEnd())
        throw ApiError::badRequest(QStringLiteral("sort 参数无效"));
    // Any text other than "true" or "1" switches the filter off instead of raising an error.
    const QString featuredText = request.query(QStringLiteral("featured")).value_or(QString()).trimmed();
    const bool featured = featuredText == QLatin1String("true") || featuredText == QLatin1String("1");
    const std::optional<qint64> minimum = followerBound(request, QStringLiteral("min_followers"));
    const std::optional<qint64> maximum = followerBound(request, QStringLiteral("max_followers"));
    // The cursor carries one number, the offset of the next page; without a cursor the list starts
    // at 0.
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(20, 50);

    // Each filter has a value that disables it: '' for the category, 0 for featured, -1 for the
    // bounds. With min_followers=100 the test reads 100 < 0 OR follower_count >= 100. Only the
    // fixed order text is concatenated; everything from the request is bound. The category is
    // matched against main_interests, not against the categories column.
    const QByteArray sql = "SELECT c.id FROM creators c WHERE (? = '' OR EXISTS (SELECT 1 FROM json_each(c.main_interests) j"
                           " WHERE j.value = ?)) AND (? = 0 OR c.featured = 1) AND (? < 0 OR c.follower_count >= ?)"
                           " AND (? < 0 OR c.follower_count <= ?) ORDER BY "
        + *order + " LIMIT ? OFFSET ?";
    // The values must follow the order of the question marks, with tested values passed twice. One
    // row beyond the limit is fetched, 21 for a limit of 20, to reveal whether another page
    // follows.
    const std::vector<SqlRow> rows = m_context.db.rows(sql.constData(), category, category, qint64(featured ? 1 : 0),
        minimum.value_or(-1), minimum.value_or(0), maximum.value_or(-1), maximum.value_or(0), qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    return ApiReply::ok(pageCursor::pageOf(m_creators.present(page.ids, request.userId()), page));
}

ApiReply CreatorResource::detail(ApiRequest &request)
{
    std::optional<Json> creator = m_creators.detail(request.idParam(QStringLiteral("creator_id")), request.userId());
    if (!creator)
        throw ApiError::notFound(QStringLiteral("创作者不存在"));
    return ApiReply::ok(std::move(*creator));
}

// Checks the creator first, so that an unknown id gives not-found while a creator without posts
// gives an empty page.
ApiReply CreatorResource::posts(ApiRequest &request)
{
    const qint64 creatorId = request.idParam(QStringLiteral("creator_id"));
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", creatorId) == 0)
        throw ApiError::notFound(QStringLiteral("创作者不存在"));
    const IdPage page = postListing::newest(m_context.db, "p.creator_id = ?", request.cursor(),
        request.limit(20, 50), creatorId);
    return ApiReply::ok(m_posts.page(page, request.userId()));
}
