/*
 * Serves a user's notifications: a paged list, a single one, marking as read, and a summary of
 * unread counts. createSchema builds the inbox and the preference resource that seed and
 * registerRoutes then use, so it has to run first. Delivery and the unread count go through the
 * inbox, while the list, detail and mark-read handlers query the notifications table directly. An
 * empty read_at is what makes a notification unread throughout.
 */
#include "api/notification/notification_module.h"

#include "api/common/page_cursor.h"
#include "api/friend/friend_graph.h"
#include "api/notification/notification_preference_resource.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"
#include "store/notification_inbox.h"

#include <QSet>

#include <algorithm>

#include <limits>

namespace {

constexpr qint64 kNotificationSeedHourMs = 3600LL * 1000;
// Shared by the list and detail queries so that both give notificationJson every column it reads
// by name. A field added there has to be added here too.
constexpr const char *kNotificationColumns
    = "id, type, event_type, title, summary, target_type, target_id, actor_name, context_post_id, context_comment_id,"
      " context_root_comment_id, context_reply_to_comment_id, created_at, read_at";

// Keeps a missing id as JSON null, so that a client does not take it for the id 0.
Json notificationInteger(const SqlRow &row, const char *name)
{
    return row.isNull(name) ? Json(nullptr) : Json(row.integer(name));
}

// Empty text turns into JSON null as well, so an optional text has one form for "nothing there".
Json notificationText(const SqlRow &row, const char *name)
{
    const QString text = row.text(name);
    return text.isEmpty() ? Json(nullptr) : Json(json::utf8(text));
}

Json notificationJson(const SqlRow &row)
{
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["type"] = json::utf8(row.text("type"));
    item["event_type"] = notificationText(row, "event_type");
    item["title"] = json::utf8(row.text("title"));
    item["summary"] = json::utf8(row.text("summary"));
    item["target_type"] = notificationText(row, "target_type");
    item["target_id"] = notificationInteger(row, "target_id");
    // The read flag is derived from read_at rather than stored, so the two cannot contradict each
    // other.
    item["is_read"] = !row.isNull("read_at");
    item["read_at"] = row.isNull("read_at") ? Json(nullptr) : Json(json::utf8(times::iso(row.integer("read_at"))));
    item["created_at"] = json::utf8(times::iso(row.integer("created_at")));
    // Repeats created_at, as the row holds no separate time for the event.
    item["occurred_at"] = json::utf8(times::iso(row.integer("created_at")));
    item["context_post_id"] = notificationInteger(row, "context_post_id");
    item["context_root_comment_id"] = notificationInteger(row, "context_root_comment_id");
    item["context_comment_id"] = notificationInteger(row, "context_comment_id");
    item["context_reply_to_comment_id"] = notificationInteger(row, "context_reply_to_comment_id");
    item["actor_name"] = notificationText(row, "actor_name");
    return item;
}

// The newest notification a mark-all covers, as an opaque cursor (the same encoding as the page cursors).
QString notificationReadThrough(Database &db, qint64 userId)
{
    // Ids grow with each delivery, so the highest one marks the newest. A user without
    // notifications gets an empty string instead of a cursor.
    const qint64 newest = db.scalar(0, "SELECT MAX(id) FROM notifications WHERE user_id = ?", userId);
    return newest > 0 ? pageCursor::encode({newest}) : QString();
}

// The ids of a read-state body: a list of positive integers, or a 400.
QList<qint64> readStateIds(const Json &body)
{
    QList<qint64> ids;
    // A body without the list, or with null in its place, gives no ids rather than an error, as a
    // mark-all needs none.
    if (!body.contains("notification_ids") || body["notification_ids"].is_null())
        return ids;
    const Json &list = body["notification_ids"];
    // The limit of 500 bounds the work in markRead, which runs one update for each distinct id.
    if (!list.is_array() || list.size() > 500)
        throw ApiError::badRequest(QStringLiteral("notification_ids 格式错误"));
    for (const Json &value : list) {
        // One bad entry rejects the whole list, and markRead calls this before its transaction, so
        // a refused request changes nothing.
        const std::optional<qint64> id = json::exactInteger(value);
        if (!id || *id <= 0)
            throw ApiError::badRequest(QStringLiteral("notification_ids 格式错误"));
        ids.append(*id);
    }
    return ids;
}

} // namespace

NotificationModule::NotificationModule() = default;
NotificationModule::~NotificationModule() = default;

void NotificationModule::createSchema(ServerContext &context)
{
    m_inbox = std::make_unique<NotificationInbox>(context.db);
    m_inbox->createSchema();
    // Lends the inbox to other users of the context. The module keeps ownership, so the pointer is
    // good for as long as the module lives.
    context.notifications = m_inbox.get();
    m_preferences = std::make_unique<NotificationPreferenceResource>(context);
    m_preferences->createSchema();
}

void NotificationModule::seed(ServerContext &, const Json &world)
{
    if (!world.is_object())
        return;
    m_preferences->seed(world);
    const qint64 now = times::nowMs();
    // Oldest first, so the ids follow the times as they do for notifications delivered later.
    std::vector<Json> items;
    // Copied into a vector because the world is read-only and the entries have to be sorted.
    for (const Json &item : world.value("notifications", Json::array()))
        items.push_back(item);
    // A larger hours_ago is older and goes first: 5, 1 and 24 become 24, 5 and 1. The stable sort
    // leaves entries of equal age in the order the world lists them.
    std::stable_sort(items.begin(), items.end(),
        [](const Json &a, const Json &b) { return a.value("hours_ago", 1.0) > b.value("hours_ago", 1.0); });
    for (const Json &item : items) {
        NotificationDelivery delivery;
        delivery.userId = json::integer(item, "user_id").value_or(0);
        delivery.type = json::string(item, "type").value_or(QStringLiteral("system"));
        delivery.eventType = json::string(item, "event_type").value_or(QString());
        delivery.title = json::string(item, "title").value_or(QStringLiteral("通知"));
        delivery.summary = json::string(item, "summary").value_or(QString());
        delivery.targetType = json::string(item, "target_type").value_or(QString());
        delivery.targetId = json::integer(item, "target_id");
        delivery.actorId = json::integer(item, "actor_id").value_or(0);
        delivery.actorName = json::string(item, "actor_name").value_or(QString());
        delivery.contextPostId = json::integer(item, "context_post_id");
        delivery.contextCommentId = json::integer(item, "context_comment_id");
        // Hours may be fractional: 0.5 gives 1,800,000 ms, half an hour before now. The product is
        // cut to whole milliseconds.
        delivery.createdAt = now - qint64(item.value("hours_ago", 1.0) * kNotificationSeedHourMs);
        delivery.read = json::boolean(item, "read").value_or(false);
        m_inbox->deliver(delivery);
    }
}

void NotificationModule::registerRoutes(ServerContext &context)
{
    // The handlers capture this module and the context by reference, so both have to outlive the
    // router.
    ApiRouter &router = context.router;
    router.add("GET", v1(QStringLiteral("/me/notifications")),
        [this, &context](ApiRequest &request) { return list(context, request); });
    router.add("GET", v1(QStringLiteral("/me/notifications/:notification_id")),
        [this, &context](ApiRequest &request) { return detail(context, request); });
    router.add("PATCH", v1(QStringLiteral("/me/notifications/read-state")),
        [this, &context](ApiRequest &request) { return markRead(context, request); });
    router.add("GET", v1(QStringLiteral("/message-center/summary")),
        [this, &context](ApiRequest &request) { return summary(context, request); });
    m_preferences->registerRoutes();
}

// Pages by id instead of by offset, so notifications arriving between two requests neither shift
// nor repeat the older ones.
ApiReply NotificationModule::list(ServerContext &context, ApiRequest &request) const
{
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const int limit = request.limit(20, 50);
    const qint64 userId = request.userId();
    // The first bound flag is 0 without a cursor, which switches the id condition off. One row
    // more than the limit is read to learn whether another page follows. The text holds the fixed
    // column list while values are bound, and its temporary bytes live until the call returns.
    const std::vector<SqlRow> rows = context.db.rows(
        (QStringLiteral("SELECT %1 FROM notifications WHERE user_id = ? AND (? = 0 OR id < ?) ORDER BY id DESC LIMIT ?")
                .arg(QLatin1String(kNotificationColumns)))
            .toUtf8()
            .constData(),
        userId, qint64(after.isEmpty() ? 0 : 1), after.value(0), qint64(limit) + 1);
    // With a limit of 20 and ids 50 down to 30, 21 rows come back: 50 to 31 are returned, 30 just
    // proves there is more, and the cursor holds 31, so the next page starts at 30.
    const bool hasMore = qsizetype(rows.size()) > limit;
    Json items = Json::array();
    for (qsizetype i = 0; i < qMin<qsizetype>(qsizetype(rows.size()), limit); ++i)
        items.push_back(notificationJson(rows.at(size_t(i))));
    const QString next = hasMore ? pageCursor::encode({rows.at(size_t(limit) - 1).integer("id")}) : QString();
    Json data = ApiReply::page(std::move(items), next, hasMore);
    // The counts and the read-through cursor describe the user's whole inbox, not the page
    // returned.
    data["unread_count"] = m_inbox->unreadCount(userId);
    data["read_through_cursor"] = json::utf8(notificationReadThrough(context.db, userId));
    Json byType = Json::object();
    // A type without unread notifications has no row in the grouping, so it is absent from the
    // object rather than present with 0.
    for (const SqlRow &row : context.db.rows(
             "SELECT type, COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL GROUP BY type ORDER BY type",
             userId))
        byType[json::utf8(row.text(0))] = row.integer(1);
    data["unread_by_type"] = std::move(byType);
    return ApiReply::ok(data);
}

ApiReply NotificationModule::detail(ServerContext &context, ApiRequest &request) const
{
    const qint64 id = request.idParam(QStringLiteral("notification_id"));
    // The owner is part of the condition, so another user's notification is answered like a
    // deleted one. Reading the detail leaves read_at alone; marking as read takes its own request.
    const std::optional<SqlRow> row = context.db.row(
        (QStringLiteral("SELECT %1 FROM notifications WHERE id = ? AND user_id = ?").arg(QLatin1String(kNotificationColumns)))
            .toUtf8()
            .constData(),
        id, request.userId());
    if (!row)
        throw ApiError::notFound(QStringLiteral("通知不存在或已删除"));
    return ApiReply::ok(notificationJson(*row));
}

// Handles a mark-all, a list of ids, or both in one request. With neither, nothing is marked and
// the reply still carries the current unread count.
ApiReply NotificationModule::markRead(ServerContext &context, ApiRequest &request) const
{
    const Json &body = request.json();
    const QList<qint64> ids = readStateIds(body);
    const bool all = request.optionalBool("all").value_or(false);
    const std::optional<QString> through = request.optionalText("read_through_cursor");
    const qint64 userId = request.userId();
    const qint64 now = times::nowMs();
    qint64 marked = 0;
    // Both kinds of update share one transaction, so they are stored together or not at all.
    context.db.transaction([&] {
        if (all) {
            // A mark-all covers what the user had seen: up to the cursor of their first page, never a newer one.
            qint64 upTo = std::numeric_limits<qint64>::max();
            // An absent or blank cursor leaves the bound at the largest integer, which covers
            // every notification the user has. A cursor that decodes to nothing gives 0, below any
            // id that notificationReadThrough encodes.
            if (through && !through->trimmed().isEmpty())
                upTo = pageCursor::decode(through->trimmed(), 1).value(0);
            // The read_at IS NULL condition preserves the time of the first reading and keeps
            // notifications already read out of the count.
            context.db.run("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL AND id <= ?", now,
                userId, upTo);
            // Has to follow its own update directly, because the next statement replaces the
            // number of changed rows.
            marked += context.db.changes();
        }
        // The set drops repeated ids. For 7, 7 and 9 with 9 already read, two updates run and
        // marked grows by 1. Ids that the mark-all has just covered add nothing further, and
        // another user's ids match no row.
        for (const qint64 id : QSet<qint64>(ids.begin(), ids.end())) {
            context.db.run("UPDATE notifications SET read_at = ? WHERE id = ? AND user_id = ? AND read_at IS NULL", now, id,
                userId);
            marked += context.db.changes();
        }
    });
    Json data = Json::object();
    data["marked_count"] = marked;
    // Counted after the transaction, so the notifications just marked are no longer included.
    data["unread_count"] = m_inbox->unreadCount(userId);
    return ApiReply::ok(data);
}

// Four counts are computed afresh on each call. The group count joins pending applications to the
// user's own active membership as owner or admin: two such groups with 3 and 1 applications
// waiting give 4, while groups where the user is a plain member add nothing.
ApiReply NotificationModule::summary(ServerContext &context, ApiRequest &request) const
{
    const qint64 userId = request.userId();
    Database &db = context.db;
    Json data = Json::object();
    data["system_message_unread_count"] = m_inbox->unreadCount(userId);
    // An announcement counts as unread as long as no read row exists for this user, so a new one
    // is unread for everybody without any rows being written.
    data["announcement_unread_count"]
        = db.scalar(0, "SELECT COUNT(*) FROM announcements a WHERE a.is_available = 1 AND NOT EXISTS"
                       " (SELECT 1 FROM announcement_reads r WHERE r.announcement_id = a.id AND r.user_id = ?)",
            userId);
    // Requests past their lifetime are left out by age, even though their stored status may still
    // say pending.
    data["incoming_friend_request_count"]
        = db.scalar(0, "SELECT COUNT(*) FROM friend_requests WHERE receiver_id = ? AND status = 'pending' AND created_at > ?",
            userId, times::nowMs() - FriendGraph::kRequestLifetimeMs);
    // The join applications waiting in the groups the user owns or administers.
    data["group_notification_count"] = db.scalar(0,
        "SELECT COUNT(*) FROM chat_group_applications a JOIN chat_group_members m ON m.group_id = a.group_id"
        " JOIN chat_groups g ON g.id = a.group_id WHERE m.user_id = ? AND m.status = 'active'"
        " AND m.role IN ('owner', 'admin') AND a.status = 'pending' AND g.status = 'active'",
        userId);
    return ApiReply::ok(data);
}
