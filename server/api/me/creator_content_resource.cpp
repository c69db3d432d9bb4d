/*
 * Lists the posts and comments in a creator's communities for the creator or an active manager,
 * and the communities themselves. The post and comment routes both go through managedContentPage:
 * contentScope settles whose communities the caller may see, the route's SQL filters and pages the
 * rows, and contentPage turns them into items. The two statements must therefore select the same
 * column names and keep their placeholders in the same order. Those lists page by creation time
 * and id, the communities by offset.
 */
#include "api/me/creator_content_resource.h"

#include "api/common/page_cursor.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_reply.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QStringList>

#include <functional>

namespace {

// creatorId is the owner of the communities, who is not the caller when a manager asks.
struct ContentScope final {
    qint64 creatorId = 0;
    QList<qint64> communities;
};

// Needs the status "active", not just a "creator" entry; a missing account or entry counts as
// inactive.
bool contentCreatorActive(const ServerContext &context, qint64 userId)
{
    const std::optional<Account> account = context.accounts.byId(userId);
    return account && account->extra.value("creator", Json::object()).value("status", std::string()) == "active";
}

// Absent or blank means not given. Anything else must be a positive number, so "0" or "abc" is
// refused instead of silently widening the list to the default.
std::optional<qint64> optionalQueryId(const ApiRequest &request, const QString &key)
{
    const std::optional<QString> text = request.query(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = text->trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        throw ApiError::badRequest(key + QStringLiteral(" 参数无效"));
    return id;
}

// The creator whose communities the caller may moderate, and those communities.
ContentScope contentScope(ServerContext &context, const ApiRequest &request)
{
    const qint64 me = request.userId();
    ContentScope scope;
    const std::optional<qint64> creator = optionalQueryId(request, QStringLiteral("creator_id"));
    // Naming one's own id is the same as naming none: the caller acts as the creator and must be
    // an active one.
    if (!creator || *creator == me) {
        if (!contentCreatorActive(context, me))
            throw ApiError(403, 40303, QStringLiteral("仅认证创作者可以管理社区内容"));
        scope.creatorId = me;
    } else {
        // The manager's entry is looked up on every request, so once it is no longer active the
        // next request is refused.
        if (context.db.scalar(0, "SELECT COUNT(*) FROM creator_managers WHERE creator_id = ? AND manager_user_id = ?"
                                 " AND status = 'active'",
                *creator, me)
            == 0)
            throw ApiError(403, 40304, QStringLiteral("你已不是该创作者的管理员"));
        scope.creatorId = *creator;
    }
    // A creator without communities gets an empty scope rather than an error; the lists then come
    // out empty, since IN over an empty array matches no row.
    for (const SqlRow &row : context.db.rows("SELECT id FROM communities WHERE owner_id = ? ORDER BY id", scope.creatorId))
        scope.communities.append(row.integer(0));
    return scope;
}

// The communities to list: one of the scope's when asked for (404 otherwise), else all of them, as a JSON array
// for json_each.
Json contentCommunities(const ContentScope &scope, const ApiRequest &request)
{
    Json ids = Json::array();
    if (const std::optional<qint64> one = optionalQueryId(request, QStringLiteral("community_id"))) {
        // Another creator's community gets the same 404 as one that does not exist, so the answer
        // does not reveal which it is.
        if (!scope.communities.contains(*one))
            throw ApiError::notFound(QStringLiteral("社区不存在或无权管理"));
        ids.push_back(*one);
        return ids;
    }
    for (qint64 id : scope.communities)
        ids.push_back(id);
    return ids;
}

// "processed" narrows a list to items no longer published or under a standing hold. An unknown
// status is refused rather than read as "all".
bool processedOnly(const ApiRequest &request)
{
    const QString status = request.query(QStringLiteral("status")).value_or(QStringLiteral("all"));
    if (status != QLatin1String("all") && status != QLatin1String("processed"))
        throw ApiError::badRequest(QStringLiteral("status 参数无效"));
    return status == QLatin1String("processed");
}

// An author or manager whose account is gone gets an empty name, so the item still appears in the
// list.
QString contentNickname(const ServerContext &context, qint64 userId)
{
    const std::optional<Account> account = context.accounts.byId(userId);
    return account ? account->nickname : QString();
}

// Zero or less stands for no time and becomes null instead of a date in 1970.
Json contentTime(qint64 epochMs)
{
    return epochMs > 0 ? Json(json::utf8(times::iso(epochMs))) : Json(nullptr);
}

// Both tables have to exist, since the held expression names both and SQLite cannot prepare a
// statement over a missing table.
bool contentHoldsKept(ServerContext &context)
{
    return context.db.scalar(0, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"
                                " AND name IN ('content_holds', 'moderation_cases')")
        == 2;
}

// 1 when a manager's hold of the item stands (the platform did not restore it); a constant 0 where the platform
// keeps no holds. alias is the item's table alias, type its target type.
QByteArray contentHeldExpression(ServerContext &context, const char *alias, const char *type)
{
    if (!contentHoldsKept(context))
        return QByteArrayLiteral("0");
    // The alias and type are joined into the SQL as text, so they must be constants of the code
    // and never come from a request. One unrestored hold is enough: with a first hold restored and
    // a second not, the item is still held.
    return QByteArrayLiteral("EXISTS (SELECT 1 FROM content_holds h WHERE h.target_type = '") + type
        + QByteArrayLiteral("' AND h.target_id = ") + alias
        + QByteArrayLiteral(".id AND NOT EXISTS (SELECT 1 FROM moderation_cases k WHERE k.hold_id = h.id AND k.restored = 1))");
}

// Who took a removed item down and why: the latest hold of the community's managers when one stands, else the
// author's own delete.
void describeRemoval(ServerContext &context, Json &item, const char *targetType, qint64 targetId, qint64 authorId, bool held)
{
    std::optional<SqlRow> hold;
    // When every hold was restored, held is false and the old holds are not looked up, so an item
    // its author deleted later is not put down to a manager.
    if (held)
        hold = context.db.row("SELECT user_id, reason_code, reason_note, created_at FROM content_holds"
                              " WHERE target_type = ? AND target_id = ? ORDER BY created_at DESC, id DESC LIMIT 1",
            QString::fromLatin1(targetType), targetId);
    if (hold) {
        item["actor_name"] = json::utf8(contentNickname(context, hold->integer("user_id")));
        item["delete_reason_code"] = json::utf8(hold->text("reason_code"));
        const QString note = hold->isNull("reason_note") ? QString() : hold->text("reason_note");
        item["delete_reason_note"] = note.isEmpty() ? Json(nullptr) : Json(json::utf8(note));
        item["deleted_at"] = contentTime(hold->integer("created_at"));
        return;
    }
    // The list queries select no deletion time, so "deleted_at" stays null for an author's own
    // delete.
    item["actor_name"] = json::utf8(contentNickname(context, authorId));
    item["delete_reason_code"] = "author_delete";
    item["delete_reason_note"] = nullptr;
    item["deleted_at"] = nullptr;
}

Json contentPage(ServerContext &context, std::vector<SqlRow> rows, int limit, const char *targetType)
{
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    // Runs over page.ids and not over rows, because the query fetches one row beyond the limit to
    // tell whether another page follows. Row i must belong to id i, so rows may not be reordered
    // before this.
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        const SqlRow &row = rows.at(std::size_t(i));
        const qint64 authorId = row.integer("author_id");
        const bool held = row.integer("held") != 0;
        // A hold leaves the item's own state alone, so a held post may still say "published"
        // there; it is answered as "deleted" all the same.
        const bool removed = held || row.text("state") != QLatin1String("published");
        Json item = Json::object();
        item["target_type"] = targetType;
        item["id"] = row.integer("id");
        item["post_id"] = row.integer("post_id");
        item["community_id"] = row.integer("community_id");
        item["user_id"] = authorId;
        item["author_name"] = json::utf8(contentNickname(context, authorId));
        item["community_name"] = json::utf8(row.text("community_name"));
        item["post_title"] = json::utf8(row.text("post_title"));
        item["content"] = json::utf8(row.text("content"));
        item["reply_content"] = row.isNull("reply_content") ? Json(nullptr) : Json(json::utf8(row.text("reply_content")));
        item["status"] = removed ? "deleted" : "published";
        item["created_at"] = contentTime(row.integer("created_at"));
        if (removed)
            describeRemoval(context, item, targetType, row.integer("id"), authorId, held);
        items.push_back(std::move(item));
    }
    return pageCursor::pageOf(std::move(items), page);
}

// One page of a managed content list: `statement` is the list's query over the held expression of its rows (`alias`);
// it takes the scope's communities, whether only processed content is asked for, the keyset after the cursor and the
// limit, in that order.
Json managedContentPage(ServerContext &context, ApiRequest &request, const char *alias, const char *type,
    const std::function<QByteArray(const QByteArray &held)> &statement)
{
    // The scope comes first, so a caller without the right to moderate is refused before the
    // community filter is looked at.
    const ContentScope scope = contentScope(context, request);
    const Json communities = contentCommunities(scope, request);
    const bool processed = processedOnly(request);
    const int limit = request.limit(20, 50);
    const pageCursor::After after = pageCursor::after(request.cursor());
    const QByteArray sql = statement(contentHeldExpression(context, alias, type));
    // The seven values fill the placeholders by position. after.at is passed twice because the
    // keyset condition compares it twice, and the held expression has no placeholders of its own,
    // so repeating it in a statement shifts nothing.
    std::vector<SqlRow> rows = context.db.rows(
        sql.constData(), communities, processed, after.given, after.at, after.at, after.id, qint64(limit) + 1);
    return contentPage(context, std::move(rows), limit, type);
}

} // namespace

void CreatorContentResource::registerRoutes(ServerContext &context)
{
    context.router.add("GET", v1(QStringLiteral("/me/community-comment-management/communities")),
        [&context](ApiRequest &request) {
            const ContentScope scope = contentScope(context, request);
            const int limit = request.limit(20, 50);
            // No cursor decodes to no keys, which means the first page.
            const QList<qint64> keys = pageCursor::decode(request.cursor(), 1);
            const qint64 offset = keys.isEmpty() ? 0 : keys.first();
            // Ordering by id keeps the offsets steady between pages. One row more than the limit
            // is asked for: at a limit of 20 that is 21 rows, of which the last only shows that
            // more follow.
            const std::vector<SqlRow> rows = context.db.rows(
                "SELECT id, name FROM communities WHERE owner_id = ? ORDER BY id LIMIT ? OFFSET ?", scope.creatorId,
                qint64(limit) + 1, offset);
            const IdPage page = pageCursor::offsetPage(rows, offset, limit);
            Json items = Json::array();
            for (qsizetype i = 0; i < page.ids.size(); ++i)
                items.push_back(Json{{"id", page.ids.at(i)}, {"name", json::utf8(rows.at(std::size_t(i)).text("name"))}});
            return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
        });
    context.router.add("GET", v2(QStringLiteral("/me/community-post-management")), [&context](ApiRequest &request) {
        // Each "? = 0 OR" switches its filter off when the flag is 0. After a cursor at time 1000
        // and id 7 come the posts created before 1000, then none at 1000 but those with an id
        // below 7, so posts of the same millisecond are neither skipped nor repeated. A post
        // stands as its own post_id and has no reply_content, to fit the columns contentPage
        // reads.
        return ApiReply::ok(managedContentPage(context, request, "p", "post", [](const QByteArray &held) -> QByteArray {
            return "SELECT p.id, p.created_at, p.id AS post_id, p.community_id, p.author_id, p.status AS state,"
                   " p.content, NULL AS reply_content, p.title AS post_title, c.name AS community_name, "
                + held + " AS held FROM posts p JOIN communities c ON c.id = p.community_id"
                         " WHERE p.community_id IN (SELECT value FROM json_each(?)) AND (? = 0 OR p.status <> 'published' OR "
                + held + ") AND (? = 0 OR p.created_at < ? OR (p.created_at = ? AND p.id < ?))"
                         " ORDER BY p.created_at DESC, p.id DESC LIMIT ?";
        }));
    });
    context.router.add("GET", v2(QStringLiteral("/me/community-comment-management")), [&context](ApiRequest &request) {
        // A comment's community is reached through its post. The LEFT JOIN keeps comments that
        // answer no other comment, or one that is gone, with a null reply_content; an inner join
        // would drop them from the list.
        return ApiReply::ok(managedContentPage(context, request, "m", "comment", [](const QByteArray &held) -> QByteArray {
            return "SELECT m.id, m.created_at, m.post_id, p.community_id, m.author_id, m.state, m.content,"
                   " r.content AS reply_content, p.title AS post_title, c.name AS community_name, "
                + held + " AS held FROM comments m JOIN posts p ON p.id = m.post_id JOIN communities c ON c.id = p.community_id"
                         " LEFT JOIN comments r ON r.id = m.reply_to_comment_id"
                         " WHERE p.community_id IN (SELECT value FROM json_each(?)) AND (? = 0 OR m.state <> 'published' OR "
                + held + ") AND (? = 0 OR m.created_at < ? OR (m.created_at = ? AND m.id < ?))"
                         " ORDER BY m.created_at DESC, m.id DESC LIMIT ?";
        }));
    });
}
