/*
 * Keeps a user's notification settings in two tables, one row per user and kind and one row per
 * user for push, and serves them over GET and PUT routes. A user without a row gets defaults at
 * version 0, so reading writes nothing. Both updates validate the input, compare the caller's
 * version with the stored one, write the row at the next version and answer with what a fresh read
 * returns. The tables must exist before seeding or any request.
 */
#include "api/notification/notification_preference_resource.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QTime>

namespace {

// The kinds a user switches, in the order the settings show them; likes have a page of their own.
const QStringList kNotificationKinds{QStringLiteral("interaction_comment"), QStringLiteral("interaction_new_follower"),
    QStringLiteral("community_update"), QStringLiteral("moderation_result"), QStringLiteral("activity_reminder"),
    QStringLiteral("interaction_like")};
// Of these modes, "scheduled" is the one that carries start and end minutes; the updates and the
// seed store null minutes for the others.
const QStringList kQuietModes{QStringLiteral("disabled"), QStringLiteral("all_day"), QStringLiteral("scheduled")};
// These strings serve both as column names and as JSON keys, so an entry must match its column
// exactly. The seed binds them by index, so their order must also follow the column list of its
// INSERT.
const char *const kPushSwitches[] = {"group_message_notifications_enabled", "friend_request_notifications_enabled",
    "group_affairs_notifications_enabled", "announcement_activity_push_enabled", "account_security_push_enabled"};

// Without a row the kind counts as switched on at version 0, which makes 0 the version a first
// update has to present.
Json kindPreference(Database &db, qint64 userId, const QString &key)
{
    const std::optional<SqlRow> row = db.row(
        "SELECT enabled, version, enabled_since FROM notification_kind_preferences WHERE user_id = ? AND key = ?", userId, key);
    Json item = Json::object();
    item["key"] = json::utf8(key);
    item["enabled"] = row ? row->integer("enabled") != 0 : true;
    item["available"] = true;
    item["version"] = row ? row->integer("version") : 0;
    // Null covers both a missing row and a kind that is switched off. The table holds
    // milliseconds, while the reply carries text, so code that needs the number has to query the
    // column again.
    item["enabled_since"] = row && !row->isNull("enabled_since") ? Json(json::utf8(times::iso(row->integer("enabled_since"))))
                                                                 : Json(nullptr);
    return item;
}

// Builds the complete settings even when no row exists: no quiet hours, all switches on, version
// 0. updatePush also uses this object as the base it merges a request into, so a switch missing
// here could not be carried over.
Json pushPreference(Database &db, qint64 userId)
{
    const std::optional<SqlRow> row = db.row("SELECT * FROM push_preferences WHERE user_id = ?", userId);
    Json data = Json::object();
    data["quiet_mode"] = row ? json::utf8(row->text("quiet_mode")) : std::string("disabled");
    // Quiet times leave as minutes of the day, or null outside scheduled mode, although updatePush
    // takes them in as "HH:MM" text.
    data["quiet_start_minute"] = row && !row->isNull("quiet_start_minute") ? Json(row->integer("quiet_start_minute")) : Json(nullptr);
    data["quiet_end_minute"] = row && !row->isNull("quiet_end_minute") ? Json(row->integer("quiet_end_minute")) : Json(nullptr);
    data["timezone"] = row ? json::utf8(row->text("timezone")) : std::string("Asia/Shanghai");
    data["version"] = row ? row->integer("version") : 0;
    for (const char *key : kPushSwitches)
        data[key] = row ? row->integer(key) != 0 : true;
    return data;
}

// "HH:MM" as the minute of the day, or a 400.
qint64 minuteOf(const ApiRequest &request, const char *key)
{
    // "22:30" parses to 22 * 60 + 30 = 1350, while "24:00" is no valid time and ends in the 400
    // below. Results therefore lie between 0 and 1439.
    const QTime time = QTime::fromString(request.requireText(key, QStringLiteral("请设置免打扰时段")), QStringLiteral("HH:mm"));
    if (!time.isValid())
        throw ApiError::badRequest(QStringLiteral("免打扰时段格式错误"));
    return time.hour() * 60 + time.minute();
}

// A request without a version gets a 428 here, kept apart from the stale error that the callers
// raise for a version that no longer matches.
qint64 expectedVersionOf(const ApiRequest &request)
{
    const std::optional<qint64> expected = request.ifMatchVersion();
    if (!expected)
        throw ApiError(428, 42800, QStringLiteral("缺少版本信息，请刷新后重试"));
    return *expected;
}

} // namespace

NotificationPreferenceResource::NotificationPreferenceResource(ServerContext &context)
    : m_context(context)
{
}

void NotificationPreferenceResource::createSchema()
{
    // The primary keys are what let INSERT OR REPLACE overwrite a user's earlier row instead of
    // adding a second one. Minutes and enabled_since are nullable because null means "not
    // scheduled" and "not enabled".
    m_context.db.exec(
        "CREATE TABLE IF NOT EXISTS notification_kind_preferences (user_id INTEGER NOT NULL, key TEXT NOT NULL,"
        " enabled INTEGER NOT NULL, version INTEGER NOT NULL, enabled_since INTEGER, PRIMARY KEY (user_id, key));"
        "CREATE TABLE IF NOT EXISTS push_preferences (user_id INTEGER PRIMARY KEY, quiet_mode TEXT NOT NULL,"
        " quiet_start_minute INTEGER, quiet_end_minute INTEGER, timezone TEXT NOT NULL, version INTEGER NOT NULL,"
        " group_message_notifications_enabled INTEGER NOT NULL, friend_request_notifications_enabled INTEGER NOT NULL,"
        " group_affairs_notifications_enabled INTEGER NOT NULL, announcement_activity_push_enabled INTEGER NOT NULL,"
        " account_security_push_enabled INTEGER NOT NULL);");
}

void NotificationPreferenceResource::seed(const Json &world)
{
    for (const Json &item : world.value("push_preferences", Json::array())) {
        const qint64 userId = json::integer(item, "user_id").value_or(0);
        // A missing or non-positive user id cannot belong to a user, so the entry is skipped and
        // the rest of the list still loads.
        if (userId <= 0)
            continue;
        const QString mode = json::string(item, "quiet_mode").value_or(QStringLiteral("disabled"));
        // Minutes given alongside another mode are dropped, which keeps the rule that unscheduled
        // rows have null minutes.
        const bool scheduled = mode == QLatin1String("scheduled");
        const auto on = [&item](const char *key) { return json::boolean(item, key).value_or(true); };
        m_context.db.run("INSERT OR REPLACE INTO push_preferences (user_id, quiet_mode, quiet_start_minute, quiet_end_minute,"
                         " timezone, version, group_message_notifications_enabled, friend_request_notifications_enabled,"
                         " group_affairs_notifications_enabled, announcement_activity_push_enabled, account_security_push_enabled)"
                         " VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)",
            userId, mode, scheduled ? json::integer(item, "quiet_start_minute") : std::nullopt,
            scheduled ? json::integer(item, "quiet_end_minute") : std::nullopt, QStringLiteral("Asia/Shanghai"),
            on(kPushSwitches[0]), on(kPushSwitches[1]), on(kPushSwitches[2]), on(kPushSwitches[3]), on(kPushSwitches[4]));
    }
    for (const Json &item : world.value("notification_preferences", Json::array())) {
        const qint64 userId = json::integer(item, "user_id").value_or(0);
        const QString key = json::string(item, "key").value_or(QString());
        // A kind outside the list would never be shown or updated through the routes, so no row is
        // made for it.
        if (userId <= 0 || !kNotificationKinds.contains(key))
            continue;
        const bool enabled = json::boolean(item, "enabled").value_or(true);
        m_context.db.run("INSERT OR REPLACE INTO notification_kind_preferences (user_id, key, enabled, version, enabled_since)"
                         " VALUES (?, ?, ?, 1, ?)",
            userId, key, enabled, enabled ? std::optional<qint64>(times::nowMs()) : std::nullopt);
    }
}

void NotificationPreferenceResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/me/notification-preferences")),
        [this](ApiRequest &request) { return preferences(request); });
    router.add("PUT", v1(QStringLiteral("/me/notification-preferences/:key")),
        [this](ApiRequest &request) { return updatePreference(request); });
    router.add("GET", v1(QStringLiteral("/me/push-preferences")), [this](ApiRequest &request) { return push(request); });
    router.add("PUT", v1(QStringLiteral("/me/push-preferences")), [this](ApiRequest &request) { return updatePush(request); });
}

ApiReply NotificationPreferenceResource::preferences(ApiRequest &request)
{
    Json items = Json::array();
    // Walking the fixed list rather than the table fixes the order and includes kinds the user has
    // never changed.
    for (const QString &key : kNotificationKinds)
        items.push_back(kindPreference(m_context.db, request.userId(), key));
    Json data = Json::object();
    data["preferences"] = std::move(items);
    return ApiReply::ok(data);
}

ApiReply NotificationPreferenceResource::updatePreference(ApiRequest &request)
{
    const QString key = request.param(QStringLiteral("key"));
    if (!kNotificationKinds.contains(key))
        throw ApiError::badRequest(QStringLiteral("不支持的通知偏好"));
    const std::optional<bool> enabled = request.optionalBool("enabled");
    if (!enabled)
        throw ApiError::badRequest(QStringLiteral("enabled 必须为 true 或 false"));
    // With no row the version is 0: a PUT presenting 0 stores version 1, and a second PUT still
    // presenting 0 is refused as stale. This stops a client from overwriting a change it has not
    // seen.
    const qint64 expected = expectedVersionOf(request);
    const Json current = kindPreference(m_context.db, request.userId(), key);
    if (expected != current["version"].get<qint64>())
        throw ApiError::stale(QStringLiteral("设置已更新，请刷新后重试"));
    const bool wasEnabled = current["enabled"].get<bool>();
    // Switching on, or confirming a default that was never stored, starts the period now.
    // Repeating "on" keeps the earlier start, and switching off leaves it empty so that null is
    // stored.
    std::optional<qint64> since;
    if (*enabled)
        since = wasEnabled && !current["enabled_since"].is_null()
            ? m_context.db.scalar(0, "SELECT enabled_since FROM notification_kind_preferences WHERE user_id = ? AND key = ?",
                  request.userId(), key)
            : times::nowMs();
    // REPLACE writes a whole new row, so a column left out here would lose its earlier value.
    m_context.db.run("INSERT OR REPLACE INTO notification_kind_preferences (user_id, key, enabled, version, enabled_since)"
                     " VALUES (?, ?, ?, ?, ?)",
        request.userId(), key, *enabled, expected + 1, since);
    return ApiReply::ok(kindPreference(m_context.db, request.userId(), key));
}

ApiReply NotificationPreferenceResource::push(ApiRequest &request)
{
    return ApiReply::ok(pushPreference(m_context.db, request.userId()));
}

ApiReply NotificationPreferenceResource::updatePush(ApiRequest &request)
{
    const QString mode = request.requireText("quiet_mode", QStringLiteral("请选择免打扰方式"));
    if (!kQuietModes.contains(mode))
        throw ApiError::badRequest(QStringLiteral("免打扰方式无效"));
    // Both stay empty unless the mode is scheduled, so leaving scheduled mode also clears the
    // stored times.
    std::optional<qint64> start;
    std::optional<qint64> end;
    if (mode == QLatin1String("scheduled")) {
        start = minuteOf(request, "quiet_start");
        end = minuteOf(request, "quiet_end");
        // Only equal times are refused. A start after the end passes, for example 22:00 to 07:00,
        // stored as 1320 and 420.
        if (*start == *end)
            throw ApiError::badRequest(QStringLiteral("免打扰的开始和结束时间不能相同"));
    }
    // This switch is mandatory in the request; the other four may be left out and then keep their
    // current value.
    const std::optional<bool> groupMessages = request.optionalBool("group_message_notifications_enabled");
    if (!groupMessages)
        throw ApiError::badRequest(QStringLiteral("group_message_notifications_enabled 必须为 true 或 false"));
    const QString timezone = request.optionalText("timezone").value_or(QStringLiteral("Asia/Shanghai")).trimmed();
    // Trimming has already happened, so the limit of 64 applies to the text that gets stored.
    if (timezone.isEmpty() || timezone.size() > 64)
        throw ApiError::badRequest(QStringLiteral("时区无效"));
    const qint64 expected = expectedVersionOf(request);
    Json current = pushPreference(m_context.db, request.userId());
    if (expected != current["version"].get<qint64>())
        throw ApiError::stale(QStringLiteral("设置已更新，请刷新后重试"));
    current["group_message_notifications_enabled"] = *groupMessages;
    // Switches absent from the request are left untouched in the merged object, which then
    // supplies all five values for the full-row write below.
    for (const char *key : kPushSwitches)
        if (const std::optional<bool> value = request.optionalBool(key))
            current[key] = *value;
    m_context.db.run("INSERT OR REPLACE INTO push_preferences (user_id, quiet_mode, quiet_start_minute, quiet_end_minute,"
                     " timezone, version, group_message_notifications_enabled, friend_request_notifications_enabled,"
                     " group_affairs_notifications_enabled, announcement_activity_push_enabled, account_security_push_enabled)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        request.userId(), mode, start, end, timezone, expected + 1, current["group_message_notifications_enabled"].get<bool>(),
        current["friend_request_notifications_enabled"].get<bool>(), current["group_affairs_notifications_enabled"].get<bool>(),
        current["announcement_activity_push_enabled"].get<bool>(), current["account_security_push_enabled"].get<bool>());
    return ApiReply::ok(pushPreference(m_context.db, request.userId()));
}
