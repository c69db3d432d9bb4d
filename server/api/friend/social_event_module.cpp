/*
 * Keeps an append-only stream of social events for each user and lets a client poll it. Other
 * modules add rows through the static record; the client first asks without a position to learn
 * where the stream stands, then passes each next_cursor back as "after" to get what came later.
 * Both reading routes filter by the signed-in user, so sequences of other users stay out of reach.
 */
#include "api/friend/social_event_module.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

constexpr int kSocialPageLimit = 50;
constexpr int kSocialMaxLimit = 100;

Json eventJson(const SqlRow &row)
{
    Json item = Json::object();
    // Sent as decimal text, the same form as next_cursor, and sequenceOf reads it back from the
    // query or the path.
    item["sequence"] = std::to_string(row.integer("sequence"));
    item["event_type"] = json::utf8(row.text("event_type"));
    item["destination"] = json::utf8(row.text("destination"));
    // Zero means the event concerns no group, and then the key is left out instead of being sent
    // as 0.
    if (row.integer("group_id") > 0)
        item["group_id"] = row.integer("group_id");
    item["notify"] = row.integer("notify") != 0;
    item["occurred_at"] = json::utf8(times::iso(row.integer("created_at")));
    return item;
}

// A decimal sequence, or none; a cursor is never negative.
std::optional<qint64> sequenceOf(const QString &text)
{
    bool ok = false;
    // Blanks around the number are accepted. Empty text, "abc", "-1" and a number too large for 64
    // bits all give nothing.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

void SocialEventModule::createSchema(ServerContext &context)
{
    // AUTOINCREMENT keeps SQLite from handing out a sequence again even after rows are deleted, so
    // a cursor a client holds stays valid. The numbering is shared by all users, which leaves gaps
    // in a single user's stream. The index serves both the latest-position lookup and the paging
    // query.
    context.db.exec("CREATE TABLE IF NOT EXISTS social_events (sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " user_id INTEGER NOT NULL, event_type TEXT NOT NULL, destination TEXT NOT NULL,"
                    " group_id INTEGER NOT NULL DEFAULT 0, notify INTEGER NOT NULL DEFAULT 1,"
                    " created_at INTEGER NOT NULL);"
                    "CREATE INDEX IF NOT EXISTS social_events_by_user ON social_events (user_id, sequence);");
}

void SocialEventModule::seed(ServerContext &context, const Json &)
{
    // The sample accounts' streams do not start empty: the requests waiting in the world stand in them.
    record(context.db, 10001, QStringLiteral("friend.request"), QStringLiteral("friend_requests"));
    // A second event on purpose equal to the first: record does not merge duplicates, so each call
    // adds its own entry.
    record(context.db, 10001, QStringLiteral("friend.request"), QStringLiteral("friend_requests"));
    record(context.db, 10002, QStringLiteral("friend.accepted"), QStringLiteral("friend_requests_outgoing"));
}

// Static and given just the database, so a caller can record inside its own transaction, as the
// friend request routes do.
void SocialEventModule::record(Database &db, qint64 userId, const QString &eventType, const QString &destination,
    qint64 groupId, bool notify)
{
    db.run("INSERT INTO social_events (user_id, event_type, destination, group_id, notify, created_at)"
           " VALUES (?, ?, ?, ?, ?, ?)",
        userId, eventType, destination, groupId, notify ? 1 : 0, times::nowMs());
}

void SocialEventModule::registerRoutes(ServerContext &context)
{
    context.router.add("GET", v1(QStringLiteral("/me/desktop-social-notifications")),
        [this, &context](ApiRequest &request) { return page(context, request); });
    context.router.add("GET", v1(QStringLiteral("/me/desktop-social-notifications/:sequence")),
        [this, &context](ApiRequest &request) { return event(context, request); });
}

ApiReply SocialEventModule::page(ServerContext &context, ApiRequest &request) const
{
    const qint64 user = request.userId();
    const std::optional<QString> afterText = request.query(QStringLiteral("after"));
    // A user with no events gets 0, and polling after 0 later returns that user's stream from its
    // first event.
    const qint64 latest = context.db.scalar(0, "SELECT COALESCE(MAX(sequence), 0) FROM social_events WHERE user_id = ?", user);
    Json data = Json::object();
    // Without a position the answer is where the stream stands now: what happened before is not news.
    if (!afterText) {
        data["items"] = Json::array();
        data["next_cursor"] = std::to_string(latest);
        data["has_more"] = false;
        return ApiReply::ok(data);
    }
    const std::optional<qint64> after = sequenceOf(*afterText);
    if (!after)
        throw ApiError::badRequest(QStringLiteral("after 参数无效"));
    const qint64 limit = request.limit(kSocialPageLimit, kSocialMaxLimit);
    // Reads one row beyond the limit to learn whether more follow; the extra row is not sent.
    const std::vector<SqlRow> rows = context.db.rows(
        "SELECT sequence, event_type, destination, group_id, notify, created_at FROM social_events"
        " WHERE user_id = ? AND sequence > ? ORDER BY sequence LIMIT ?",
        user, *after, limit + 1);
    const bool more = qint64(rows.size()) > limit;
    Json items = Json::array();
    // Starts at the client's own position, so an empty page returns the same cursor. With events
    // 3, 8 and 9, after 3 and limit 1, rows 8 and 9 are read, 8 is sent, next_cursor is "8" and
    // has_more is true.
    qint64 cursor = *after;
    for (qint64 i = 0; i < qint64(rows.size()) && i < limit; ++i) {
        items.push_back(eventJson(rows.at(i)));
        cursor = rows.at(i).integer("sequence");
    }
    data["items"] = std::move(items);
    data["next_cursor"] = std::to_string(cursor);
    data["has_more"] = more;
    return ApiReply::ok(data);
}

ApiReply SocialEventModule::event(ServerContext &context, ApiRequest &request) const
{
    // An unreadable sequence skips the query and ends in the same not-found answer as another
    // user's event.
    const std::optional<qint64> sequence = sequenceOf(request.param(QStringLiteral("sequence")));
    const std::optional<SqlRow> row = sequence
        ? context.db.row("SELECT sequence, event_type, destination, group_id, notify, created_at FROM social_events"
                         " WHERE user_id = ? AND sequence = ?",
              request.userId(), *sequence)
        : std::nullopt;
    if (!row)
        throw ApiError::notFound(QStringLiteral("事务通知不存在"));
    return ApiReply::ok(eventJson(*row));
}
