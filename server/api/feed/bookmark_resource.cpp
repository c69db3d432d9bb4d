/*
 * Serves the bookmark routes of the signed-in user. Both lists go through bookmarks, which turns
 * the group filter and the cursor into one query; list then hands the page to the presenter, while
 * unavailable builds its items from the bookmark rows alone. Group snapshots, commands and
 * operation lookups pass straight to the group store. The registered handlers capture this object,
 * so it has to live as long as the router may call them.
 */
#include "api/feed/bookmark_resource.h"

#include "api/common/page_cursor.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

// The group filter of a list: "all" (or none) lists every bookmark, "ungrouped" those in no group.
struct GroupFilter {
    qint64 kind = 0; // 0 all, 1 ungrouped, 2 one group
    QString groupId;
};

// The id is not checked against the user's groups; an unknown one simply matches no bookmark.
GroupFilter groupFilter(const ApiRequest &request)
{
    const QString group = request.query(QStringLiteral("group_id")).value_or(QString()).trimmed();
    if (group.isEmpty() || group == QLatin1String("all"))
        return {};
    if (group == QLatin1String("ungrouped"))
        return {1, {}};
    return {2, group};
}

} // namespace

// m_groups is built with a reference to m_members, so m_members has to stay declared before it in
// the class.
BookmarkResource::BookmarkResource(ServerContext &context, PostPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
    , m_members(context.db)
    , m_groups(context.db, m_members)
{
}

void BookmarkResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/me/bookmarks")), [this](ApiRequest &request) { return list(request); });
    router.add("GET", v1(QStringLiteral("/me/bookmarks/unavailable")),
        [this](ApiRequest &request) { return unavailable(request); });
    router.add("GET", v1(QStringLiteral("/me/bookmarks/:post_id/status")),
        [this](ApiRequest &request) { return status(request); });
    router.add("GET", v1(QStringLiteral("/me/bookmark-groups")), [this](ApiRequest &request) { return groups(request); });
    router.add("POST", v1(QStringLiteral("/me/bookmark-groups/commands")),
        [this](ApiRequest &request) { return command(request); });
    // Despite its path under /membership, this route reads the outcomes of bookmark group
    // commands.
    router.add("GET", v1(QStringLiteral("/membership/operations/:operation_id")),
        [this](ApiRequest &request) { return operation(request); });
}

std::vector<SqlRow> BookmarkResource::bookmarks(const ApiRequest &request, bool live, int limit) const
{
    const GroupFilter filter = groupFilter(request);
    const pageCursor::After after = pageCursor::after(request.cursor());
    // The live bookmarks and those whose post is gone differ only in the post they join.
    const char *sql = live
        ? "SELECT b.post_id, b.created_at, b.group_id FROM post_bookmarks b JOIN posts p ON p.id = b.post_id"
          " WHERE b.user_id = ? AND p.status = 'published'"
          " AND (? = 0 OR (? = 1 AND b.group_id IS NULL) OR (? = 2 AND b.group_id = ?))"
          " AND (? = 0 OR b.created_at < ? OR (b.created_at = ? AND b.post_id < ?))"
          " ORDER BY b.created_at DESC, b.post_id DESC LIMIT ?"
        : "SELECT b.post_id, b.created_at, b.group_id FROM post_bookmarks b LEFT JOIN posts p ON p.id = b.post_id"
          " WHERE b.user_id = ? AND (p.id IS NULL OR p.status != 'published')"
          " AND (? = 0 OR (? = 1 AND b.group_id IS NULL) OR (? = 2 AND b.group_id = ?))"
          " AND (? = 0 OR b.created_at < ? OR (b.created_at = ? AND b.post_id < ?))"
          " ORDER BY b.created_at DESC, b.post_id DESC LIMIT ?";
    // kind is bound once for each alternative of the filter, and a zero after.given switches the
    // cursor test off. With a cursor at time 1000 and post 7, the next rows are older than 1000,
    // or at 1000 with a post id below 7. This follows the sort order, so bookmarks sharing a time
    // are neither repeated nor skipped.
    return m_context.db.rows(sql, request.userId(), filter.kind, filter.kind, filter.kind, filter.groupId, after.given,
        after.at, after.at, after.id, qint64(limit) + 1);
}

ApiReply BookmarkResource::list(ApiRequest &request)
{
    const int limit = request.limit(20, 50);
    return ApiReply::ok(m_presenter.page(pageCursor::keysetPage(bookmarks(request, true, limit), limit), request.userId()));
}

ApiReply BookmarkResource::unavailable(ApiRequest &request)
{
    const int limit = request.limit(20, 50);
    const std::vector<SqlRow> rows = bookmarks(request, false, limit);
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    // Runs over the page's ids and not over the rows, since the query may return one row beyond
    // the limit. Row i belongs to id i.
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        const SqlRow &row = rows.at(i);
        Json item = Json::object();
        item["unavailable"] = true;
        item["post_id"] = json::utf8(QString::number(row.integer("post_id")));
        item["group_id"] = row.isNull("group_id") ? Json(nullptr) : Json(json::utf8(row.text("group_id")));
        items.push_back(std::move(item));
    }
    Json data = pageCursor::pageOf(std::move(items), page);
    data["comment_presentation"] = "v2";
    return ApiReply::ok(data);
}

ApiReply BookmarkResource::status(ApiRequest &request)
{
    const qint64 postId = request.idParam(QStringLiteral("post_id"));
    const std::optional<SqlRow> bookmark
        = m_context.db.row("SELECT group_id FROM post_bookmarks WHERE user_id = ? AND post_id = ?", request.userId(), postId);
    Json data = Json::object();
    data["post_id"] = json::utf8(QString::number(postId));
    data["bookmarked"] = bookmark.has_value();
    // null stands both for no bookmark and for an ungrouped one; bookmarked tells the two apart.
    data["group_id"] = bookmark && !bookmark->isNull("group_id") ? Json(json::utf8(bookmark->text("group_id"))) : Json(nullptr);
    return ApiReply::ok(data);
}

ApiReply BookmarkResource::groups(ApiRequest &request)
{
    return ApiReply::ok(m_groups.snapshot(request.userId()));
}

ApiReply BookmarkResource::command(ApiRequest &request)
{
    // A refused command also answers ok: the refusal is found in the state and error_symbol of the
    // body.
    return ApiReply::ok(m_groups.execute(request.userId(), request.json()));
}

ApiReply BookmarkResource::operation(ApiRequest &request)
{
    // The lookup is bound to the user, so an id used by someone else gives not_found, again in an
    // ok reply.
    return ApiReply::ok(m_groups.operation(request.userId(), request.param(QStringLiteral("operation_id"))));
}
