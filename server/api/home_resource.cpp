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
constexpr qsizetype kCachedAnswers = 1024;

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

const QByteArray &HomeResource::layout(const QString &category)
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
    const QByteArray text = json::bytes(layout);
    // Without the braces: the viewer's members follow.
    return *m_layouts.insert(category, text.mid(1, text.size() - 2));
}

ApiReply HomeResource::home(ApiRequest &request)
{
    QString category = request.query(QStringLiteral("category")).value_or(QString()).trimmed();
    if (category.isEmpty())
        category = kRecommend;
    const qint64 revision = m_context.db.totalChanges();
    const QPair<qint64, QString> key{request.userId(), category};
    auto cached = m_answers.find(key);
    if (cached == m_answers.end() || cached->revision != revision) {
        if (m_answers.size() >= kCachedAnswers)
            m_answers.clear();
        cached = m_answers.insert(key, {revision, build(category, request.userId())});
    }
    // The envelope of ApiReply::ok around data that is already serialized.
    ApiReply reply;
    reply.body = R"({"code":0,"message":"ok","data":)" + cached->data + R"(,"trace_id":")" + nextTraceId().toLatin1() + "\"}";
    return reply;
}

QByteArray HomeResource::build(const QString &category, qint64 viewerId)
{
    Database &db = m_context.db;
    if (category != kRecommend && db.scalar(0, "SELECT COUNT(*) FROM home_categories WHERE code = ?", category) == 0)
        throw ApiError::notFound(QStringLiteral("分类不存在或已下线"));
    const bool all = category == kRecommend;

    QList<qint64> creatorIds;
    for (const SqlRow &row : db.rows("SELECT c.id FROM creators c WHERE (? = 1 AND c.featured = 1) OR (? = 0 AND EXISTS"
                                     " (SELECT 1 FROM json_each(c.main_interests) j WHERE j.value = ?))"
                                     " ORDER BY c.hall_weight DESC, c.follower_count DESC, c.id LIMIT ?",
             qint64(all ? 1 : 0), qint64(all ? 1 : 0), category, qint64(kFeaturedCreators)))
        creatorIds.append(row.integer(0));
    const IdPage posts = all
        ? postListing::newest(db, "p.creator_id IS NOT NULL", QString(), kNewCreatorPosts)
        : postListing::newest(db, "p.creator_id IS NOT NULL AND p.category = ?", QString(), kNewCreatorPosts, category);

    return '{' + layout(category) + R"(,"featured_creators":)" + json::bytes(m_creators.present(creatorIds, viewerId))
        + R"(,"new_creator_posts":)" + json::bytes(m_posts.present(posts.ids, viewerId))
        + R"(,"comment_presentation":"v2"})";
}
