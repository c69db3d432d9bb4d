#include "api/home_resource.h"

#include "api/creator_presenter.h"
#include "api/post_listing.h"
#include "api/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

const QString kRecommend = QStringLiteral("recommend");
constexpr int kFeaturedCreators = 8;
constexpr int kNewCreatorPosts = 10;

} // namespace

HomeResource::HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts)
    : m_context(context)
    , m_creators(creators)
    , m_posts(posts)
{
}

void HomeResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/home")), [this](ApiRequest &request) { return home(request); },
        {RouteAccess::OptionalUser});
}

Json HomeResource::banners(const char *kind, const QString &category) const
{
    Json items = Json::array();
    for (const SqlRow &row : m_context.db.rows(
             "SELECT id, title, cover_path, target_type, target_value, creator_id, activity_id FROM home_banners"
             " WHERE kind = ? AND (? = '' OR category = ?) ORDER BY sort_order, id",
             kind, category, category)) {
        Json banner = Json::object();
        banner["id"] = row.integer("id");
        banner["title"] = json::utf8(row.text("title"));
        banner["cover_url"] = json::utf8(m_context.absoluteUrl(row.text("cover_path")));
        banner["target_type"] = row.isNull("target_type") ? Json(nullptr) : Json(json::utf8(row.text("target_type")));
        banner["target_value"] = row.isNull("target_value") ? Json(nullptr) : Json(json::utf8(row.text("target_value")));
        banner["creator_id"] = row.isNull("creator_id") ? Json(nullptr) : Json(row.integer("creator_id"));
        banner["activity_id"] = row.isNull("activity_id") ? Json(nullptr) : Json(row.integer("activity_id"));
        items.push_back(std::move(banner));
    }
    return items;
}

const Json &HomeResource::layout(const QString &category)
{
    const auto cached = m_layouts.constFind(category);
    if (cached != m_layouts.constEnd())
        return *cached;
    Json layout = Json::object();
    Json categories = Json::array();
    for (const SqlRow &row : m_context.db.rows("SELECT code, name FROM home_categories ORDER BY sort_order, code")) {
        Json item = Json::object();
        item["code"] = json::utf8(row.text("code"));
        item["name"] = json::utf8(row.text("name"));
        categories.push_back(std::move(item));
    }
    layout["categories"] = std::move(categories);
    layout["banners"] = banners("banner", QString());
    layout["category_operations"] = banners("operation", category);
    return *m_layouts.insert(category, std::move(layout));
}

ApiReply HomeResource::home(ApiRequest &request)
{
    QString category = request.query(QStringLiteral("category")).value_or(QString()).trimmed();
    if (category.isEmpty())
        category = kRecommend;
    Database &db = m_context.db;
    if (category != kRecommend && db.scalar(0, "SELECT COUNT(*) FROM home_categories WHERE code = ?", category) == 0)
        throw ApiError::notFound(QStringLiteral("分类不存在或已下线"));
    const bool all = category == kRecommend;
    const qint64 viewer = request.userId();

    QList<qint64> creatorIds;
    for (const SqlRow &row : db.rows("SELECT c.id FROM creators c WHERE (? = 1 AND c.featured = 1) OR (? = 0 AND EXISTS"
                                     " (SELECT 1 FROM json_each(c.main_interests) j WHERE j.value = ?))"
                                     " ORDER BY c.hall_weight DESC, c.follower_count DESC, c.id LIMIT ?",
             qint64(all ? 1 : 0), qint64(all ? 1 : 0), category, qint64(kFeaturedCreators)))
        creatorIds.append(row.integer(0));
    const IdPage posts = all
        ? postListing::newest(db, "p.creator_id IS NOT NULL", QString(), kNewCreatorPosts)
        : postListing::newest(db, "p.creator_id IS NOT NULL AND p.category = ?", QString(), kNewCreatorPosts, category);

    Json data = layout(category);
    data["featured_creators"] = m_creators.present(creatorIds, viewer);
    data["new_creator_posts"] = m_posts.present(posts.ids, viewer);
    data["comment_presentation"] = "v2";
    return ApiReply::ok(std::move(data));
}
