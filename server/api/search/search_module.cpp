/*
 * Answers keyword searches over creators, posts and communities, and lists the hot keywords. The
 * results handler checks keyword and scope, turns the keyword into a LIKE pattern and runs one id
 * query for each kind the scope covers; the presenters then turn a page's ids into JSON for the
 * viewer. The presenters are created in registerRoutes, so no search can run before that call.
 * Pages go by row offset, carried in the cursor, while hot keywords come from a table that seed
 * fills.
 */
#include "api/search/search_module.h"

#include "api/common/page_cursor.h"
#include "api/community/community_presenter.h"
#include "api/creator/creator_presenter.h"
#include "api/post/post_presenter.h"
#include "api/search/search_keyword.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

constexpr int kKeywordMax = 50;
constexpr int kContentsPage = 6;
constexpr int kCreatorsPage = 10;
// The combined answer shows a few creators above the posts.
constexpr int kCombinedCreators = 3;
constexpr int kCommunitiesPage = 10;

const QStringList kScopes{QStringLiteral("all"), QStringLiteral("content"), QStringLiteral("creators"),
    QStringLiteral("communities")};

// A cursor that decodes to nothing means offset 0, the first page.
qint64 offsetOf(const QString &cursor)
{
    const QList<qint64> after = pageCursor::decode(cursor, 1);
    return after.isEmpty() ? 0 : after.first();
}

} // namespace

// Defined here because destroying the unique_ptr members needs the complete presenter types, which
// the header only forward-declares.
SearchModule::SearchModule() = default;
SearchModule::~SearchModule() = default;

void SearchModule::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS search_hot_keywords (position INTEGER PRIMARY KEY, keyword TEXT NOT NULL);");
}

void SearchModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    // Positions start at 1 and count only strings: "a", 5, "b" stores a at 1 and b at 2. The
    // position is the primary key, so seeding expects an empty table.
    qint64 position = 0;
    for (const Json &keyword : world.value("hot_keywords", Json::array()))
        if (keyword.is_string())
            context.db.run("INSERT INTO search_hot_keywords (position, keyword) VALUES (?, ?)", ++position,
                json::text(keyword.get<std::string>()));
}

void SearchModule::registerRoutes(ServerContext &context)
{
    // The handlers keep references to this module and the context, so both must outlive the
    // routes.
    m_posts = std::make_unique<PostPresenter>(context);
    m_creators = std::make_unique<CreatorPresenter>(context);
    m_communities = std::make_unique<CommunityPresenter>(context);
    ApiRouter &router = context.router;
    router.add("GET", v1(QStringLiteral("/search/results")),
        [this, &context](ApiRequest &request) { return results(context, request); }, {RouteAccess::OptionalUser});
    router.add("GET", v1(QStringLiteral("/search/hot_keywords")),
        [this, &context](ApiRequest &) { return hotKeywords(context); }, {RouteAccess::OptionalUser});
}

ApiReply SearchModule::results(ServerContext &context, ApiRequest &request) const
{
    // Trimming comes before the length check, so outer spaces don't count towards the 50 UTF-16
    // units.
    const QString keyword = request.query(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kKeywordMax)
        throw ApiError::badRequest(QStringLiteral("关键词过长"));
    const QString scope = request.query(QStringLiteral("scope")).value_or(QStringLiteral("all")).trimmed();
    if (!kScopes.contains(scope))
        throw ApiError::badRequest(QStringLiteral("scope 参数无效"));
    const QString pattern = searchKeyword::containing(keyword);
    const qint64 viewer = request.userId();
    // The cursor goes on with the page the scope shows: the posts for "all" and "content".
    const QString cursor = request.cursor();
    Json data = Json::object();
    data["keyword"] = json::utf8(keyword);
    data["scope"] = json::utf8(scope);
    // Kinds the scope leaves out stay null, which differs from a searched kind with no matches.
    data["creators"] = nullptr;
    data["contents"] = nullptr;
    data["communities"] = nullptr;
    // The posts carry their comments' presentation rule, as every post list does.
    data["comment_presentation"] = "v2";
    // An empty keyword would become "%%" and match every non-null text, so the reply ends here
    // with all three kinds null.
    if (keyword.isEmpty())
        return ApiReply::ok(data);
    if (scope == QLatin1String("all") || scope == QLatin1String("creators")) {
        const bool combined = scope == QLatin1String("all");
        // In the combined answer the cursor counts posts, so the creators stay at their first
        // three on each page.
        const qint64 offset = combined ? 0 : offsetOf(cursor);
        const int limit = combined ? kCombinedCreators : kCreatorsPage;
        // One row beyond the limit is read, 4 for the combined answer or 11 for creators alone;
        // its presence shows that another page exists. The id breaks ties in follower count, which
        // keeps offsets steady between pages.
        const std::vector<SqlRow> rows = context.db.rows(
            "SELECT c.id FROM creators c JOIN users u ON u.id = c.id"
            " WHERE u.nickname LIKE ? ESCAPE '\\' OR c.intro LIKE ? ESCAPE '\\'"
            " ORDER BY c.follower_count DESC, c.id LIMIT ? OFFSET ?",
            pattern, pattern, qint64(limit) + 1, offset);
        const IdPage page = pageCursor::offsetPage(rows, offset, limit);
        data["creators"] = pageCursor::pageOf(m_creators->present(page.ids, viewer), page);
    }
    if (scope == QLatin1String("all") || scope == QLatin1String("content")) {
        const qint64 offset = offsetOf(cursor);
        // The brackets around the OR matter: AND binds tighter, so without them a text match would
        // bring in unpublished posts.
        const std::vector<SqlRow> rows = context.db.rows(
            "SELECT p.id FROM posts p WHERE p.status = 'published'"
            " AND (p.title LIKE ? ESCAPE '\\' OR p.content LIKE ? ESCAPE '\\')"
            " ORDER BY p.published_at DESC, p.id DESC LIMIT ? OFFSET ?",
            pattern, pattern, qint64(kContentsPage) + 1, offset);
        data["contents"] = m_posts->page(pageCursor::offsetPage(rows, offset, kContentsPage), viewer);
    }
    // Communities have a scope of their own; "all" leaves them null.
    if (scope == QLatin1String("communities")) {
        const qint64 offset = offsetOf(cursor);
        const std::vector<SqlRow> rows = context.db.rows(
            "SELECT id FROM communities WHERE name LIKE ? ESCAPE '\\' OR description LIKE ? ESCAPE '\\'"
            " ORDER BY member_count DESC, id LIMIT ? OFFSET ?",
            pattern, pattern, qint64(kCommunitiesPage) + 1, offset);
        const IdPage page = pageCursor::offsetPage(rows, offset, kCommunitiesPage);
        data["communities"] = pageCursor::pageOf(m_communities->present(page.ids, viewer), page);
    }
    return ApiReply::ok(data);
}

ApiReply SearchModule::hotKeywords(ServerContext &context) const
{
    Json keywords = Json::array();
    for (const SqlRow &row : context.db.rows("SELECT keyword FROM search_hot_keywords ORDER BY position"))
        keywords.push_back(json::utf8(row.text("keyword")));
    Json data = Json::object();
    data["keywords"] = std::move(keywords);
    return ApiReply::ok(data);
}
