/*
 * Stores official announcements with one read mark per user and serves the list, a single
 * announcement and the marking call. A mark is a row in announcement_reads, so unread means that
 * no such row exists; the list, the detail answer and the unread count test this with EXISTS.
 * Fetching an announcement leaves it unread: among the routes only the PUT adds marks, while
 * seeding adds those of the sample world.
 */
#include "api/announcement/announcement_module.h"

#include "api/common/page_cursor.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"
#include "world/sample_pictures.h"

namespace {

constexpr qint64 kHourMs = 3600LL * 1000;

ApiError unknownAnnouncement()
{
    return ApiError::notFound(QStringLiteral("公告不存在"));
}

// Counts the available announcements that have no read mark from this user. Withdrawn ones are
// left out although the list still returns them, so the count can be lower than the number of
// unread items a client sees. With five announcements, one withdrawn and two of the others read,
// it gives 2.
qint64 unreadCount(Database &db, qint64 userId)
{
    return db.scalar(0, "SELECT COUNT(*) FROM announcements a WHERE a.is_available = 1 AND NOT EXISTS"
                        " (SELECT 1 FROM announcement_reads r WHERE r.announcement_id = a.id AND r.user_id = ?)",
        userId);
}

} // namespace

void AnnouncementModule::createSchema(ServerContext &context)
{
    // The composite primary key permits one mark per user and announcement; the INSERT OR IGNORE
    // in markRead relies on it to leave a repeated call without effect.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS announcements (id INTEGER PRIMARY KEY, title TEXT NOT NULL,"
        " summary TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', cover_path TEXT NOT NULL DEFAULT '',"
        " announcement_type TEXT NOT NULL DEFAULT 'platform', lifecycle_state TEXT NOT NULL DEFAULT 'active',"
        " is_available INTEGER NOT NULL DEFAULT 1, published_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS announcement_reads (announcement_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
        " read_at INTEGER NOT NULL, PRIMARY KEY (announcement_id, user_id));");
}

void AnnouncementModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = times::nowMs();
    for (const Json &announcement : world.value("announcements", Json::array())) {
        const qint64 id = json::integer(announcement, "id").value_or(0);
        const std::optional<QString> scene = json::string(announcement, "cover_scene");
        const QString title = json::string(announcement, "title").value_or(QString());
        // Without a cover_scene no picture is made and the stored path is empty.
        const QString cover = scene ? samplePictures::scene(context.media, QStringLiteral("announcement-%1").arg(id),
                                          picturePainter::sceneNamed(*scene), 1200, 675, title)
                                    : QString();
        // hours_ago may be fractional, since the cast follows the multiplication: 1.5 gives
        // 5,400,000 ms before now. A missing value means one hour.
        context.db.run("INSERT INTO announcements (id, title, summary, content, cover_path, announcement_type,"
                       " lifecycle_state, is_available, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            id, title, json::string(announcement, "summary").value_or(QString()),
            json::string(announcement, "content").value_or(QString()), cover,
            json::string(announcement, "type").value_or(QStringLiteral("platform")),
            json::string(announcement, "lifecycle_state").value_or(QStringLiteral("active")),
            json::boolean(announcement, "available").value_or(true),
            now - qint64(announcement.value("hours_ago", 1.0) * kHourMs));
        // All sample marks carry the seeding time. This insert has no OR IGNORE, so read_by must
        // name each user once.
        for (const Json &reader : announcement.value("read_by", Json::array()))
            context.db.run("INSERT INTO announcement_reads (announcement_id, user_id, read_at) VALUES (?, ?, ?)", id,
                reader.get<qint64>(), now);
    }
}

void AnnouncementModule::registerRoutes(ServerContext &context)
{
    ApiRouter &router = context.router;
    router.add("GET", v1(QStringLiteral("/announcements")),
        [this, &context](ApiRequest &request) { return list(context, request); });
    router.add("GET", v1(QStringLiteral("/announcements/:announcement_id")),
        [this, &context](ApiRequest &request) { return detail(context, request); });
    router.add("PUT", v1(QStringLiteral("/announcements/:announcement_id/read")),
        [this, &context](ApiRequest &request) { return markRead(context, request); });
}

ApiReply AnnouncementModule::list(ServerContext &context, ApiRequest &request) const
{
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(20, 50);
    // The filter takes the rows strictly after the cursor's time and id in the sort order. After
    // published_at 1000 and id 7 come the lower ids at 1000, then anything older. The id breaks
    // ties, so announcements published in the same millisecond are neither skipped nor repeated
    // between pages. When after.given is 0, the first test lets every row through.
    const std::vector<SqlRow> rows = context.db.rows(
        "SELECT a.id, a.published_at, a.title, a.summary, a.cover_path, a.announcement_type, a.lifecycle_state,"
        " a.is_available, EXISTS (SELECT 1 FROM announcement_reads r WHERE r.announcement_id = a.id AND r.user_id = ?)"
        " AS is_read FROM announcements a WHERE (? = 0 OR a.published_at < ? OR (a.published_at = ? AND a.id < ?))"
        " ORDER BY a.published_at DESC, a.id DESC LIMIT ?",
        request.userId(), after.given, after.at, after.at, after.id, qint64(limit) + 1);
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    // The query asks for one row more than the limit, 21 for 20, so the loop is bounded by
    // page.ids and not by rows. Index i must mean the same row in both, which requires page.ids to
    // keep the query's order.
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        const SqlRow &row = rows.at(i);
        Json item = Json::object();
        item["id"] = row.integer("id");
        item["title"] = json::utf8(row.text("title"));
        item["summary"] = json::utf8(row.text("summary"));
        item["cover_url"] = json::utf8(context.absoluteUrl(row.text("cover_path")));
        item["is_read"] = row.integer("is_read") != 0;
        item["announcement_type"] = json::utf8(row.text("announcement_type"));
        item["lifecycle_state"] = json::utf8(row.text("lifecycle_state"));
        item["is_available"] = row.integer("is_available") != 0;
        item["published_at"] = json::utf8(times::iso(row.integer("published_at")));
        items.push_back(std::move(item));
    }
    Json data = pageCursor::pageOf(std::move(items), page);
    data["unread_count"] = unreadCount(context.db, request.userId());
    return ApiReply::ok(data);
}

ApiReply AnnouncementModule::detail(ServerContext &context, ApiRequest &request) const
{
    const qint64 id = request.idParam(QStringLiteral("announcement_id"));
    const std::optional<SqlRow> row = context.db.row(
        "SELECT a.title, a.summary, a.content, a.cover_path, a.announcement_type, a.lifecycle_state, a.is_available,"
        " a.published_at, EXISTS (SELECT 1 FROM announcement_reads r WHERE r.announcement_id = a.id AND r.user_id = ?)"
        " AS is_read FROM announcements a WHERE a.id = ?",
        request.userId(), id);
    if (!row)
        throw unknownAnnouncement();
    // Only is_available decides whether the body and cover are sent; lifecycle_state is passed on
    // as stored and hides nothing.
    const bool available = row->integer("is_available") != 0;
    Json data = Json::object();
    data["id"] = id;
    data["title"] = json::utf8(row->text("title"));
    data["summary"] = json::utf8(row->text("summary"));
    // A withdrawn or ended announcement keeps its title but no longer shows its body.
    data["content"] = available ? json::utf8(row->text("content")) : std::string();
    data["cover_url"] = available ? json::utf8(context.absoluteUrl(row->text("cover_path"))) : std::string();
    data["is_read"] = row->integer("is_read") != 0;
    data["published_at"] = json::utf8(times::iso(row->integer("published_at")));
    data["announcement_type"] = json::utf8(row->text("announcement_type"));
    data["lifecycle_state"] = json::utf8(row->text("lifecycle_state"));
    data["is_available"] = available;
    return ApiReply::ok(data);
}

ApiReply AnnouncementModule::markRead(ServerContext &context, ApiRequest &request) const
{
    const qint64 id = request.idParam(QStringLiteral("announcement_id"));
    Database &db = context.db;
    // This check comes first because announcement_reads declares no foreign key, so the insert
    // would accept a mark for an id that does not exist.
    if (db.scalar(0, "SELECT COUNT(*) FROM announcements WHERE id = ?", id) == 0)
        throw unknownAnnouncement();
    db.run("INSERT OR IGNORE INTO announcement_reads (announcement_id, user_id, read_at) VALUES (?, ?, ?)", id,
        request.userId(), times::nowMs());
    Json data = Json::object();
    data["announcement_id"] = id;
    data["is_read"] = true;
    // The insert adds no row when the mark already exists, so a second call answers false here and
    // the first read_at is kept.
    data["changed"] = db.changes() > 0;
    data["unread_count"] = unreadCount(db, request.userId());
    return ApiReply::ok(data);
}
