/*
 * Serves two notice feeds and fills them from the sample world. One covers the groups the caller
 * owns or administers, split into pending applications, processed ones and departures; the other
 * holds the management notices addressed to the caller, which can be marked as read. Both feeds
 * work in two steps: a query picks the ids of one page, then a method per kind of notice loads
 * each id and turns it into JSON. Applications live in a table shared with the joining code, while
 * their source is kept in a table of its own.
 */
#include "api/chat_group/chat_group_notice_resource.h"

#include "api/chat_group/chat_group_store.h"
#include "api/common/page_cursor.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// One hour in milliseconds: the unit of "hours_ago", and also the time a seeded application waits
// for its decision.
constexpr qint64 kNoticeSeedHourMs = 3600 * 1000;
constexpr int kNoticeReadMax = 200;

// The groups the caller owns or administers, as a condition on a column named group_id.
constexpr const char *kManagedGroups
    = " group_id IN (SELECT m.group_id FROM chat_group_members m JOIN chat_groups g ON g.id = m.group_id"
      " WHERE m.user_id = ? AND m.status = 'active' AND m.role IN ('owner', 'admin') AND g.status = 'active')";

// Times in the sample world are relative, so the notices look recent whenever it is loaded. An
// "hours_ago" of 1.5 gives nowMs minus 5,400,000; without the field the notice is one hour old.
qint64 noticeSeedTime(const Json &item, qint64 nowMs)
{
    return nowMs - qint64(item.value("hours_ago", 1.0) * double(kNoticeSeedHourMs));
}

// Keeps "has not happened" apart from a time: a NULL column becomes JSON null, any other value an
// ISO string.
Json noticeTime(const SqlRow &row, const char *column)
{
    return row.isNull(column) ? Json(nullptr) : Json(json::utf8(times::iso(row.integer(column))));
}

} // namespace

ChatGroupNoticeResource::ChatGroupNoticeResource(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

// Can run on every start, since existing tables are left alone. The application id is the primary
// key of the sources, so an application has at most one source. A NULL read_at marks a management
// notice as unread. The chat_group_applications table is not created here but has to exist before
// seed() runs.
void ChatGroupNoticeResource::createSchema()
{
    m_context.db.exec(
        "CREATE TABLE IF NOT EXISTS chat_group_application_sources (application_id INTEGER PRIMARY KEY,"
        " request_source TEXT NOT NULL DEFAULT 'self', requested_by INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS chat_group_departures (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " group_id INTEGER NOT NULL, user_id INTEGER NOT NULL, leave_source TEXT NOT NULL DEFAULT '',"
        " left_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS chat_group_management_notices (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " recipient_id INTEGER NOT NULL, group_id INTEGER NOT NULL, action TEXT NOT NULL, operator_id INTEGER NOT NULL,"
        " target_id INTEGER NOT NULL, occurred_at INTEGER NOT NULL, read_at INTEGER);");
}

// Does nothing when the world is not an object, and an absent list counts as empty. The inserts
// are plain, so a second run would add every notice again. A missing number is stored as 0.
void ChatGroupNoticeResource::seed(const Json &chatWorld, qint64 nowMs)
{
    if (!chatWorld.is_object())
        return;
    const Json notices = chatWorld.value("managed_notices", Json::object());
    for (const Json &item : notices.value("applications", Json::array())) {
        const qint64 at = noticeSeedTime(item, nowMs);
        const QString status = json::string(item, "status").value_or(QStringLiteral("pending"));
        // A decided application gets its decision one hour after its creation: with "hours_ago" 5
        // it was created five hours ago and decided four hours ago. A pending one keeps decided_at
        // NULL.
        m_context.db.run("INSERT INTO chat_group_applications (group_id, user_id, message, status, created_at, decided_at)"
                         " VALUES (?, ?, ?, ?, ?, ?)",
            json::integer(item, "group").value_or(0), json::integer(item, "user").value_or(0),
            json::string(item, "message").value_or(QString()), status, at,
            status == QLatin1String("pending") ? std::optional<qint64>() : std::optional<qint64>(at + kNoticeSeedHourMs));
        // lastInsertId() is evaluated while it still refers to the application just inserted, so
        // no other insert may come between the two statements.
        m_context.db.run("INSERT INTO chat_group_application_sources (application_id, request_source, requested_by)"
                         " VALUES (?, ?, ?)",
            m_context.db.lastInsertId(), json::string(item, "source").value_or(QStringLiteral("self")),
            json::integer(item, "by").value_or(0));
    }
    for (const Json &item : notices.value("departures", Json::array()))
        m_context.db.run("INSERT INTO chat_group_departures (group_id, user_id, leave_source, left_at) VALUES (?, ?, ?, ?)",
            json::integer(item, "group").value_or(0), json::integer(item, "user").value_or(0),
            json::string(item, "source").value_or(QString()), noticeSeedTime(item, nowMs));
    for (const Json &item : notices.value("management", Json::array()))
        m_context.db.run("INSERT INTO chat_group_management_notices (recipient_id, group_id, action, operator_id,"
                         " target_id, occurred_at) VALUES (?, ?, ?, ?, ?, ?)",
            json::integer(item, "recipient").value_or(0), json::integer(item, "group").value_or(0),
            json::string(item, "action").value_or(QString()), json::integer(item, "operator").value_or(0),
            json::integer(item, "target").value_or(0), noticeSeedTime(item, nowMs));
}

void ChatGroupNoticeResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v1(QStringLiteral("/me/managed-chat-group-notices")),
        [this](ApiRequest &request) { return managedNotices(request); });
    router.add("GET", v1(QStringLiteral("/me/group-management-notices")),
        [this](ApiRequest &request) { return managementNotices(request); });
    router.add("POST", v1(QStringLiteral("/me/group-management-notices/read")),
        [this](ApiRequest &request) { return markManagementNoticesRead(request); });
}

// The fallback stands in for an account that is not found, not for one whose nickname is empty.
QString ChatGroupNoticeResource::nickname(qint64 userId, const QString &fallback) const
{
    const std::optional<Account> account = m_context.accounts.byId(userId);
    return account ? account->nickname : fallback;
}

// Answers JSON null when the application no longer exists, which the caller has to test for. An
// application without a source row reads as made by the applicant: source "self", requested by 0.
Json ChatGroupNoticeResource::applicationJson(qint64 applicationId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT a.id, a.group_id, a.user_id, a.message, a.status, a.created_at, a.decided_at,"
        " COALESCE(s.request_source, 'self') AS request_source, COALESCE(s.requested_by, 0) AS requested_by"
        " FROM chat_group_applications a LEFT JOIN chat_group_application_sources s ON s.application_id = a.id"
        " WHERE a.id = ?",
        applicationId);
    if (!row)
        return nullptr;
    const std::optional<ChatGroupRecord> group = m_store.group(row->integer("group_id"));
    const std::optional<Account> account = m_context.accounts.byId(row->integer("user_id"));
    Json item = Json::object();
    item["id"] = row->integer("id");
    item["chat_group_id"] = row->integer("group_id");
    // A group or account that cannot be found is replaced by a placeholder, so the notice itself
    // still shows.
    item["chat_group_name"] = group ? json::utf8(group->name) : std::string("群聊");
    item["user_id"] = row->integer("user_id");
    item["nickname"] = account ? json::utf8(account->nickname) : std::string("申请人");
    item["avatar_url"] = account ? json::utf8(m_context.absoluteUrl(account->avatarPath)) : std::string();
    item["application_message"] = json::utf8(row->text("message"));
    item["status"] = json::utf8(row->text("status"));
    item["request_source"] = json::utf8(row->text("request_source"));
    item["requested_by_user_id"] = row->integer("requested_by");
    item["created_at"] = noticeTime(*row, "created_at");
    // The moment of the latest step: the decision if there was one, otherwise the creation. An
    // application made at 10:00 and decided at 11:00 occurred at 11:00, which is also the time the
    // processed section sorts by.
    item["occurred_at"] = row->isNull("decided_at") ? noticeTime(*row, "created_at") : noticeTime(*row, "decided_at");
    return item;
}

// Follows applicationJson(), including JSON null for an id that is gone.
Json ChatGroupNoticeResource::departureJson(qint64 departureId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT id, group_id, user_id, leave_source, left_at FROM chat_group_departures WHERE id = ?", departureId);
    if (!row)
        return nullptr;
    const std::optional<ChatGroupRecord> group = m_store.group(row->integer("group_id"));
    const std::optional<Account> account = m_context.accounts.byId(row->integer("user_id"));
    Json item = Json::object();
    item["id"] = row->integer("id");
    item["chat_group_id"] = row->integer("group_id");
    item["chat_group_name"] = group ? json::utf8(group->name) : std::string("群聊");
    item["user_id"] = row->integer("user_id");
    item["nickname"] = account ? json::utf8(account->nickname) : std::string("群成员");
    item["avatar_url"] = account ? json::utf8(m_context.absoluteUrl(account->avatarPath)) : std::string();
    item["left_at"] = noticeTime(*row, "left_at");
    item["leave_source"] = json::utf8(row->text("leave_source"));
    // Repeats left_at under the key that applications use too, so a reader finds the time of
    // either kind in the same place.
    item["occurred_at"] = noticeTime(*row, "left_at");
    return item;
}

// The section decides which table is read and how it is sorted; a missing or unknown one is
// refused. Someone who manages no active group gets an empty page and a total of 0, not an error.
ApiReply ChatGroupNoticeResource::managedNotices(ApiRequest &request)
{
    const QString section = request.query(QStringLiteral("section")).value_or(QString()).trimmed();
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(20, 50);
    const qint64 userId = request.userId();
    std::vector<SqlRow> rows;
    qint64 total = 0;
    const bool removals = section == QLatin1String("removed");
    if (section == QLatin1String("pending")) {
        // The page and the count share this text, so total_count covers exactly the rows the page
        // is cut from. Its only placeholder sits in kManagedGroups, which is why userId is bound
        // before the limit and the offset.
        const std::string where = std::string(" FROM chat_group_applications WHERE status = 'pending' AND") + kManagedGroups;
        rows = m_context.db.rows(("SELECT id" + where + " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?").c_str(),
            userId, qint64(limit) + 1, offset);
        total = m_context.db.scalar(0, ("SELECT COUNT(*)" + where).c_str(), userId);
    } else if (section == QLatin1String("processed")) {
        // Everything that is no longer pending belongs here, so canceled applications appear
        // beside approved and rejected ones. Sorting falls back to the creation time where no
        // decision time is stored.
        const std::string where = std::string(" FROM chat_group_applications WHERE status <> 'pending' AND") + kManagedGroups;
        rows = m_context.db.rows(
            ("SELECT id" + where + " ORDER BY COALESCE(decided_at, created_at) DESC, id DESC LIMIT ? OFFSET ?").c_str(),
            userId, qint64(limit) + 1, offset);
        total = m_context.db.scalar(0, ("SELECT COUNT(*)" + where).c_str(), userId);
    } else if (removals) {
        // The condition asks for the caller's present role, so past departures disappear from the
        // list once the caller stops managing the group or it is dissolved.
        const std::string where = std::string(" FROM chat_group_departures WHERE") + kManagedGroups;
        rows = m_context.db.rows(("SELECT id" + where + " ORDER BY left_at DESC, id DESC LIMIT ? OFFSET ?").c_str(),
            userId, qint64(limit) + 1, offset);
        total = m_context.db.scalar(0, ("SELECT COUNT(*)" + where).c_str(), userId);
    } else {
        throw ApiError::badRequest(QStringLiteral("section 参数无效"));
    }
    // The queries ask for one row beyond the limit, 21 for a limit of 20, so that a following page
    // can be noticed without another query.
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    for (const qint64 id : page.ids) {
        // Ids are unique only within their own table, so the section has to choose the matching
        // loader. A row deleted since the page query comes back as null and is left out.
        Json item = removals ? departureJson(id) : applicationJson(id);
        if (!item.is_null())
            items.push_back(std::move(item));
    }
    Json data = pageCursor::pageOf(std::move(items), page);
    data["total_count"] = total;
    return ApiReply::ok(data);
}

// Missing parties are shown differently here: an unknown group has a null name, and an unknown
// operator or target an empty one, while their ids are still given. The result is JSON null if the
// notice is gone.
Json ChatGroupNoticeResource::managementNoticeJson(qint64 noticeId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT id, group_id, action, operator_id, target_id, occurred_at, read_at FROM chat_group_management_notices"
        " WHERE id = ?",
        noticeId);
    if (!row)
        return nullptr;
    const std::optional<ChatGroupRecord> group = m_store.group(row->integer("group_id"));
    Json item = Json::object();
    item["id"] = row->integer("id");
    item["chat_group_id"] = row->integer("group_id");
    item["group_name"] = group ? Json(json::utf8(group->name)) : Json(nullptr);
    item["action"] = json::utf8(row->text("action"));
    item["operator_name"] = json::utf8(nickname(row->integer("operator_id"), QString()));
    item["operator_user_id"] = row->integer("operator_id");
    item["target_name"] = json::utf8(nickname(row->integer("target_id"), QString()));
    item["target_user_id"] = row->integer("target_id");
    item["occurred_at"] = noticeTime(*row, "occurred_at");
    item["read_at"] = noticeTime(*row, "read_at");
    return item;
}

// Reading the list does not mark anything as read; that takes a separate call to
// markManagementNoticesRead().
ApiReply ChatGroupNoticeResource::managementNotices(ApiRequest &request)
{
    // "before" is the opaque cursor the previous page handed out.
    const QList<qint64> after = pageCursor::decode(request.query(QStringLiteral("before")).value_or(QString()).trimmed(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(20, 50);
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT id FROM chat_group_management_notices WHERE recipient_id = ? ORDER BY occurred_at DESC, id DESC"
        " LIMIT ? OFFSET ?",
        request.userId(), qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    for (const qint64 id : page.ids) {
        Json item = managementNoticeJson(id);
        if (!item.is_null())
            items.push_back(std::move(item));
    }
    Json data = pageCursor::pageOf(std::move(items), page);
    // Counts all of the caller's unread notices, not just those on this page, so the figure is the
    // same whichever page is asked for.
    data["unread_count"] = m_context.db.scalar(0,
        "SELECT COUNT(*) FROM chat_group_management_notices WHERE recipient_id = ? AND read_at IS NULL",
        request.userId());
    return ApiReply::ok(data);
}

// The whole list is checked before the first update, so a request refused for its format marks
// nothing.
ApiReply ChatGroupNoticeResource::markManagementNoticesRead(ApiRequest &request)
{
    const Json &body = request.json();
    const Json ids = body.value("ids", Json());
    // A missing "ids" yields null and fails the array test. 200 entries are accepted and 201
    // refused as a whole; an empty array is valid and marks 0.
    if (!ids.is_array() || ids.size() > kNoticeReadMax)
        throw ApiError::badRequest(QStringLiteral("ids 格式错误"));
    QList<qint64> parsed;
    for (const Json &id : ids) {
        // Ids have to arrive as strings: the number 12 is refused, while "12" is accepted. A
        // string that is not a number is skipped without an error.
        if (!id.is_string())
            throw ApiError::badRequest(QStringLiteral("ids 格式错误"));
        bool ok = false;
        const qint64 value = json::text(id.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            parsed.append(value);
    }
    qint64 marked = 0;
    const qint64 now = times::nowMs();
    m_context.db.transaction([&] {
        for (const qint64 id : parsed) {
            // Only the caller's own notices, and each once.
            m_context.db.run("UPDATE chat_group_management_notices SET read_at = ? WHERE id = ? AND recipient_id = ?"
                             " AND read_at IS NULL",
                now, id, request.userId());
            // Adds 1 only where a notice really went from unread to read. For "12", "abc", "12"
            // the second is dropped in parsing, the first marks notice 12 if it is the caller's
            // and unread, and the repeat matches nothing, so the answer is 1.
            marked += m_context.db.changes();
        }
    });
    Json data = Json::object();
    data["marked_count"] = marked;
    return ApiReply::ok(data);
}
