/*
 * Answers GET /home by keeping the viewer-independent creators and posts of a category as JSON
 * values and patching a copy of them for each viewer. home() settles the category, data() looks
 * for a finished answer, shared() supplies the common part and build() sets the viewer's flags and
 * serializes the result. The common part and the finished answers are each tied to table revisions
 * that are compared on every request. The layout members are serialized once per category and
 * joined in at the end.
 */
#include "api/home_resource.h"

#include "api/creator_presenter.h"
#include "api/post_listing.h"
#include "api/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QSet>

#include <initializer_list>

namespace {

// Stands in for a missing or blank category parameter. shared() accepts it without looking in
// home_categories.
const QString kRecommend = QStringLiteral("recommend");
constexpr int kFeaturedCreators = 8;
constexpr int kNewCreatorPosts = 10;
// The limit of each of the two revision-checked caches, counted in entries and not in bytes.
constexpr qsizetype kCachedAnswers = 1024;

// The tables the shared part reads (through the listing and both presenters), and those of the viewer's flags.
// A table read by either and missing here would leave an answer stale: the home tests compare against fresh builds.
const std::initializer_list<const char *> kSharedTables = {"home_categories", "home_banners", "creators", "users",
    "posts", "communities", "post_assets", "post_topics", "content_topics", "creator_categories"};
const std::initializer_list<const char *> kViewerTables = {"post_likes", "post_bookmarks", "creator_follows"};

} // namespace

HomeResource::HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts)
    : m_context(context)
    , m_creators(creators)
    , m_posts(posts)
{
}

// The route keeps a pointer to this object, which must therefore stay alive while requests are
// served. Requests without a signed-in user are let through as well.
void HomeResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/home")), [this](ApiRequest &request) { return home(request); },
        {RouteAccess::OptionalUser});
}

// Rows are ordered by sort_order and then id, so equal sort_order values still give a stable
// order. Null columns become JSON nulls and are not left out.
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

// The result is a fragment and not a JSON document: build() supplies the braces and the members
// after it. The returned reference points into m_layouts and should be used before another
// insertion.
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
    // Only the operation cards depend on the category; the banners above are requested the same
    // way for each one.
    layout["category_operations"] = banners("operation", category);
    const QByteArray text = json::bytes(layout);
    // Without the braces: the viewer's members follow.
    return *m_layouts.insert(category, text.mid(1, text.size() - 2));
}

ApiReply HomeResource::home(ApiRequest &request)
{
    // Trimming comes before the empty test, so a parameter of spaces also selects the default.
    QString category = request.query(QStringLiteral("category")).value_or(QString()).trimmed();
    if (category.isEmpty())
        category = kRecommend;
    // Everything that can reject the category happens in here, before any of the reply is put
    // together.
    const QByteArray body = data(category, request.userId());
    // The envelope of ApiReply::ok around data that is already serialized.
    ApiReply reply;
    reply.body = R"({"code":0,"message":"ok","data":)" + body + R"(,"trace_id":")" + nextTraceId().toLatin1() + "\"}";
    return reply;
}

// The key holds viewer and category, so a viewer who opens three categories takes three entries. A
// matching entry is returned without running build().
QByteArray HomeResource::data(const QString &category, qint64 viewerId)
{
    // Called even when a finished answer exists, because its revision decides whether that answer
    // is still current.
    const Shared &part = shared(category);
    const qint64 viewerRevision = viewerId > 0 ? m_context.db.revisionOf(kViewerTables) : 0;
    const QPair<qint64, QString> key{viewerId, category};
    auto cached = m_answers.find(key);
    if (cached == m_answers.end() || cached->sharedRevision != part.revision || cached->viewerRevision != viewerRevision) {
        // With 1024 entries stored, a 1025th key empties the cache first, while refreshing one of
        // the 1024 replaces it in place.
        if (cached == m_answers.end() && m_answers.size() >= kCachedAnswers)
            m_answers.clear();
        cached = m_answers.insert(key, {part.revision, viewerRevision, build(category, part, viewerId)});
    }
    return cached->data;
}

// The category check and the queries run only if the stored part is absent or its revision
// differs. An unknown category throws before the insert, so such requests take no room in
// m_shared.
const HomeResource::Shared &HomeResource::shared(const QString &category)
{
    Database &db = m_context.db;
    const qint64 revision = db.revisionOf(kSharedTables);
    auto cached = m_shared.find(category);
    if (cached != m_shared.end() && cached->revision == revision)
        return *cached;
    if (category != kRecommend && db.scalar(0, "SELECT COUNT(*) FROM home_categories WHERE code = ?", category) == 0)
        throw ApiError::notFound(QStringLiteral("分类不存在或已下线"));
    const bool all = category == kRecommend;

    QList<qint64> creatorIds;
    // Outside the default category a creator qualifies through main_interests, whether featured or
    // not. Higher hall_weight wins, then more followers: at equal weight, 300 followers come
    // before 100.
    for (const SqlRow &row : db.rows("SELECT c.id FROM creators c WHERE (? = 1 AND c.featured = 1) OR (? = 0 AND EXISTS"
                                     " (SELECT 1 FROM json_each(c.main_interests) j WHERE j.value = ?))"
                                     " ORDER BY c.hall_weight DESC, c.follower_count DESC, c.id LIMIT ?",
             qint64(all ? 1 : 0), qint64(all ? 1 : 0), category, qint64(kFeaturedCreators)))
        creatorIds.append(row.integer(0));
    // Posts are chosen by their own category and not by their creator's interests, so their
    // authors may differ from the creators selected above.
    const IdPage posts = all
        ? postListing::newest(db, "p.creator_id IS NOT NULL", QString(), kNewCreatorPosts)
        : postListing::newest(db, "p.creator_id IS NOT NULL AND p.category = ?", QString(), kNewCreatorPosts, category);
    // Viewer 0 is passed to both presenters, so what is cached belongs to no particular user.
    Shared part{revision, m_creators.present(creatorIds, 0), m_posts.present(posts.ids, 0)};
    if (cached == m_shared.end() && m_shared.size() >= kCachedAnswers)
        m_shared.clear();
    return *m_shared.insert(category, std::move(part));
}

QByteArray HomeResource::build(const QString &category, const Shared &shared, qint64 viewerId)
{
    // These are copies: flags written into the shared part itself would show up in the next
    // viewer's answer.
    Json creators = shared.creators;
    Json posts = shared.posts;
    if (viewerId > 0) {
        // The presenters' viewer flags, read for the ids shown: the same queries they run for a viewer.
        Database &db = m_context.db;
        QList<qint64> postIds;
        QList<qint64> creatorIds;
        for (const Json &post : posts) {
            postIds.append(post["id"].get<qint64>());
            // Posts without an integer creator_id add no author to the follow lookup.
            if (post["creator_id"].is_number_integer())
                creatorIds.append(post["creator_id"].get<qint64>());
        }
        for (const Json &creator : creators)
            creatorIds.append(creator["id"].get<qint64>());
        // The list is bound as one JSON array, such as [4,9], which json_each unpacks, so the
        // statement text is the same for any number of ids. A creator who is featured and also
        // wrote two of the posts is listed three times, but IN only tests membership.
        const QString postList = PostPresenter::idList(postIds);
        const QString creatorList = PostPresenter::idList(creatorIds);
        QSet<qint64> liked;
        QSet<qint64> bookmarked;
        QSet<qint64> followed;
        for (const SqlRow &row : db.rows("SELECT post_id FROM post_likes WHERE user_id = ?"
                                         " AND post_id IN (SELECT value FROM json_each(?))",
                 viewerId, postList))
            liked.insert(row.integer(0));
        for (const SqlRow &row : db.rows("SELECT post_id FROM post_bookmarks WHERE user_id = ?"
                                         " AND post_id IN (SELECT value FROM json_each(?))",
                 viewerId, postList))
            bookmarked.insert(row.integer(0));
        for (const SqlRow &row : db.rows("SELECT creator_id FROM creator_follows WHERE follower_id = ?"
                                         " AND creator_id IN (SELECT value FROM json_each(?))",
                 viewerId, creatorList))
            followed.insert(row.integer(0));
        for (Json &post : posts) {
            const qint64 id = post["id"].get<qint64>();
            post["viewer"]["is_liked"] = liked.contains(id);
            post["viewer"]["is_bookmarked"] = bookmarked.contains(id);
            // The integer test must stay first: it keeps get() from being called on a null
            // creator_id.
            post["is_following"] = post["creator_id"].is_number_integer() && followed.contains(post["creator_id"].get<qint64>());
        }
        for (Json &creator : creators) {
            const qint64 id = creator["id"].get<qint64>();
            creator["is_following"] = followed.contains(id);
            // Creator ids and user ids are compared directly here, so the two must share one
            // numbering.
            creator["is_self"] = id == viewerId;
        }
    }
    // The layout fragment has no trailing comma, so the text after it begins with one. For viewer
    // 0 the copies are serialized exactly as the presenters gave them.
    return '{' + layout(category) + R"(,"featured_creators":)" + json::bytes(creators) + R"(,"new_creator_posts":)"
        + json::bytes(posts) + R"(,"comment_presentation":"v2"})";
}
