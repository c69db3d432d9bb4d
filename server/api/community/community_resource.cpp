/*
 * Serves the community list, the signed-in user's own communities, the detail and the owner's
 * cover change. The list methods select only ids and paging data in SQL and leave the JSON to the
 * presenter, which keeps their order. The public list pages by offset and the user's own list by
 * the last row seen. A cover change has to name the version it is based on.
 */
#include "api/community/community_resource.h"

#include "api/common/page_cursor.h"
#include "api/community/community_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/asset_store.h"
#include "store/database.h"
#include "store/media_asset_store.h"

CommunityResource::CommunityResource(ServerContext &context, CommunityPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
{
}

// The public list and the detail accept requests without a user. The other two pass no such
// option, as they select or check rows by the user's id.
void CommunityResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/communities")), [this](ApiRequest &request) { return list(request); },
        {RouteAccess::OptionalUser});
    router.add("GET", v1(QStringLiteral("/me/communities")), [this](ApiRequest &request) { return mine(request); });
    router.add("GET", v1(QStringLiteral("/communities/:community_id")),
        [this](ApiRequest &request) { return detail(request); }, {RouteAccess::OptionalUser});
    router.add("PATCH", v1(QStringLiteral("/communities/:community_id")),
        [this](ApiRequest &request) { return updateCover(request); });
}

Json CommunityResource::page(const IdPage &page, qint64 viewerId) const
{
    return pageCursor::pageOf(m_presenter.present(page.ids, viewerId), page);
}

ApiReply CommunityResource::list(ApiRequest &request)
{
    // The cursor carries a single number, the offset of the next page; without a cursor the list
    // starts at 0.
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(20, 50);
    std::optional<qint64> creator;
    // An empty creatorId counts as no filter, while "abc", "0" or "-3" is refused.
    if (const std::optional<QString> text = request.query(QStringLiteral("creatorId")); text && !text->isEmpty()) {
        bool ok = false;
        creator = text->toLongLong(&ok);
        if (!ok || *creator <= 0)
            throw ApiError::badRequest(QStringLiteral("creatorId 参数无效"));
    }
    // A first flag of 0 switches the owner filter off. One row more than the limit is read to
    // learn whether another page follows: limit 20 fetches 21. The id breaks ties in member_count,
    // so that offsets count through a fixed order.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT id FROM communities WHERE (? = 0 OR owner_id = ?) ORDER BY member_count DESC, id LIMIT ? OFFSET ?",
        qint64(creator ? 1 : 0), creator.value_or(0), qint64(limit) + 1, offset);
    return ApiReply::ok(page(pageCursor::offsetPage(rows, offset, limit), request.userId()));
}

ApiReply CommunityResource::mine(ApiRequest &request)
{
    // There is no default scope: a missing one is refused like an unknown one.
    const QString scope = request.query(QStringLiteral("scope")).value_or(QString()).trimmed();
    if (scope != QLatin1String("joined") && scope != QLatin1String("created"))
        throw ApiError::badRequest(QStringLiteral("scope 参数无效"));
    // The cursor marks the last row seen by joined_at and community_id. After (5000, 7) come
    // (5000, 3) and then (4900, 9), so memberships with the same time are neither repeated nor
    // lost. When after.given is 0, the condition is off and the first page is read.
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(20, 50);
    // Newest membership first; "created" is the memberships of an owner.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT community_id, joined_at FROM community_members WHERE user_id = ? AND (? = 0 OR role = 'owner')"
        " AND (? = 0 OR joined_at < ? OR (joined_at = ? AND community_id < ?))"
        " ORDER BY joined_at DESC, community_id DESC LIMIT ?",
        request.userId(), qint64(scope == QLatin1String("created") ? 1 : 0), after.given, after.at, after.at, after.id,
        qint64(limit) + 1);
    return ApiReply::ok(page(pageCursor::keysetPage(rows, limit), request.userId()));
}

ApiReply CommunityResource::detail(ApiRequest &request)
{
    std::optional<Json> community
        = m_presenter.presentOne(request.idParam(QStringLiteral("community_id")), request.userId());
    if (!community)
        throw ApiError::notFound(QStringLiteral("社区不存在或已关闭"));
    return ApiReply::ok(std::move(*community));
}

// The checks run from existence to ownership to version, and the asset is looked up last. With
// version 3 stored, a request naming 3 passes and raises it to 4; a later one still naming 3 is
// answered as stale, and one naming none gets 428.
ApiReply CommunityResource::updateCover(ApiRequest &request)
{
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    Database &db = m_context.db;
    const std::optional<SqlRow> community = db.row("SELECT owner_id, version FROM communities WHERE id = ?", communityId);
    if (!community)
        throw ApiError::notFound(QStringLiteral("社区不存在或已关闭"));
    if (community->integer("owner_id") != request.userId())
        throw ApiError::forbidden(QStringLiteral("只有社区创建者可以修改封面"));
    const std::optional<qint64> version = request.ifMatchVersion();
    if (!version)
        throw ApiError(428, 42801, QStringLiteral("缺少版本信息，请刷新后重试"));
    if (*version != community->integer("version"))
        throw ApiError::stale(QStringLiteral("社区信息已更新，请刷新后重试"));
    const QString assetId = request.requireText("cover_asset_id", QStringLiteral("请先上传封面图片"));
    // A cover comes from the media upload ("community_cover"); a post source picture of the owner is taken too.
    QString coverPath;
    // Both lookups are tied to the requesting user. A media asset of someone else falls through to
    // the second store, and if that has no match either, coverPath stays empty and the request is
    // refused below.
    if (const std::optional<MediaAssetStore::Asset> media = MediaAssetStore(db).find(assetId);
        media && media->ownerId == request.userId())
        coverPath = media->path;
    else if (const std::optional<AssetStore::Asset> source = AssetStore(db).owned(assetId, request.userId()))
        coverPath = source->path;
    if (coverPath.isEmpty())
        throw ApiError::unprocessable(42201, QStringLiteral("封面图片不存在或已失效，请重新上传"));
    db.run("UPDATE communities SET cover_path = ?, version = version + 1 WHERE id = ?", coverPath, communityId);
    // Read again after the update, so the reply carries the new cover and the raised version that
    // the next change has to name.
    return ApiReply::ok(m_presenter.presentOne(communityId, request.userId()).value_or(Json::object()));
}
