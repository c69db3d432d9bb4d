/*
 * Lets a community's owner hide content and answer reports, and lets authors look up the cases
 * about their own content. A case starts as "pending", moves to "platform_pending" when the owner
 * answers, and counts as completed once it is "confirmed" or "rejected"; that last step is not
 * taken by the handlers here. Hiding also writes a hold row, which the case points to through
 * hold_id. The handlers reach the database through the context stored by registerRoutes, and one
 * column list and one JSON builder serve every view of a case.
 */
#include "api/community/community_moderation_module.h"

#include "api/common/page_cursor.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

constexpr qint64 kModerationHourMs = 3600LL * 1000;
constexpr int kModerationNoteMax = 500;
constexpr int kModerationPageSize = 10;

// The reason codes accepted from requests, compared exactly and with case. Seeded cases are not
// checked against this list.
const QStringList kModerationReasons{QStringLiteral("spam"), QStringLiteral("harassment"),
    QStringLiteral("pornography"), QStringLiteral("violence"), QStringLiteral("fraud"),
    QStringLiteral("illegal_content"), QStringLiteral("privacy_violation"), QStringLiteral("copyright"),
    QStringLiteral("platform_policy"), QStringLiteral("other")};

// The shared start of each query whose rows go to caseJson, which reads the columns by name; a new
// field has to be added in both places. The owner's own submission reason is stored but not
// selected, so it does not appear in the answers.
constexpr const char *kCaseColumns
    = "SELECT id, community_id, target_type, target_id, author_id, status, title, content_preview, reason_code,"
      " reason_note, decision_reason, rule_basis, restored, hold_id, submission_action, created_at, submitted_at,"
      " decided_at FROM moderation_cases";

// Keeps an unset time apart from time 0: a case not yet decided answers null for decided_at.
Json isoOrNull(const SqlRow &row, const char *column)
{
    return row.isNull(column) ? Json(nullptr) : Json(json::utf8(times::iso(row.integer(column))));
}

// One case as the client reads it; can_submit only for the community's owner while the community decides.
Json caseJson(const SqlRow &row, bool owner)
{
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["community_id"] = row.integer("community_id");
    item["target_type"] = json::utf8(row.text("target_type"));
    item["target_id"] = row.integer("target_id");
    item["status"] = json::utf8(row.text("status"));
    item["title"] = json::utf8(row.text("title"));
    item["content_preview"] = json::utf8(row.text("content_preview"));
    item["reason_code"] = json::utf8(row.text("reason_code"));
    item["reason_note"] = json::utf8(row.text("reason_note"));
    // This column cannot be null, so an empty text stands for "no decision yet" and is sent as
    // null. hold_id and submission_action below are nullable and are tested with isNull instead.
    item["decision_reason"] = row.text("decision_reason").isEmpty() ? Json(nullptr) : Json(json::utf8(row.text("decision_reason")));
    item["rule_basis"] = json::utf8(row.text("rule_basis"));
    item["restored"] = row.integer("restored") != 0;
    item["hold_moderation_id"] = row.isNull("hold_id") ? Json(nullptr) : Json(row.integer("hold_id"));
    item["submission_action"]
        = row.isNull("submission_action") ? Json(nullptr) : Json(json::utf8(row.text("submission_action")));
    // submit accepts the same single status, so this flag and the check there have to change
    // together.
    item["can_submit"] = owner && row.text("status") == QLatin1String("pending");
    item["created_at"] = isoOrNull(row, "created_at");
    item["submitted_at"] = isoOrNull(row, "submitted_at");
    item["decided_at"] = isoOrNull(row, "decided_at");
    return item;
}

// Also false for an unknown community, which is why requireOwner asks for its existence
// separately.
bool ownsCommunity(Database &db, qint64 communityId, qint64 userId)
{
    return db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ? AND owner_id = ?", communityId, userId) > 0;
}

// The community's owner, or a 404 for an unknown community and a 403 for anyone else.
void requireOwner(Database &db, qint64 communityId, qint64 userId)
{
    // Comes before the ownership test; the other way round, an unknown community would answer 403
    // instead of 404.
    if (db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ?", communityId) == 0)
        throw ApiError::notFound(QStringLiteral("社区不存在"));
    if (!ownsCommunity(db, communityId, userId))
        throw ApiError::forbidden(QStringLiteral("只有社区创建者可以处理社区举报"));
}

// The reason of a hold or an answer: a code of the table and a note of at most 500 characters, required for
// "other"; the note is empty when none was given.
QPair<QString, QString> moderationReason(const ApiRequest &request)
{
    const QString code = request.requireText("reason_code", QStringLiteral("请选择处理原因"));
    if (!kModerationReasons.contains(code))
        throw ApiError::badRequest(QStringLiteral("处理原因无效"));
    // Trimmed before both checks, so a note of blanks does not satisfy "other" and outer blanks do
    // not count towards the 500. The size is in UTF-16 units, so an emoji outside the basic plane
    // takes two.
    const QString note = request.optionalText("reason_note").value_or(QString()).trimmed();
    if (note.size() > kModerationNoteMax)
        throw ApiError::badRequest(QStringLiteral("处理说明最多 500 字"));
    if (code == QLatin1String("other") && note.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写处理说明"));
    return {code, note};
}

// Checks only that a key was sent; its value is not used in this module.
void requireIdempotencyKey(const ApiRequest &request)
{
    if (request.idempotencyKey().isEmpty())
        throw ApiError::badRequest(QStringLiteral("缺少 Idempotency-Key"));
}

} // namespace

void CommunityModerationModule::createSchema(ServerContext &context)
{
    // A case refers to its hold by hold_id, which stays null while nothing was hidden;
    // submitted_at and decided_at are null until those steps happen. The first index fits the
    // owner's list by status and newest first, the second an author's lookup by target.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS moderation_cases (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " community_id INTEGER NOT NULL, target_type TEXT NOT NULL, target_id INTEGER NOT NULL,"
        " author_id INTEGER NOT NULL, status TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
        " content_preview TEXT NOT NULL DEFAULT '', reason_code TEXT NOT NULL DEFAULT '',"
        " reason_note TEXT NOT NULL DEFAULT '', decision_reason TEXT NOT NULL DEFAULT '',"
        " rule_basis TEXT NOT NULL DEFAULT '', restored INTEGER NOT NULL DEFAULT 0, hold_id INTEGER,"
        " submission_action TEXT, submission_reason_code TEXT, submission_reason_note TEXT,"
        " created_at INTEGER NOT NULL, submitted_at INTEGER, decided_at INTEGER);"
        "CREATE INDEX IF NOT EXISTS moderation_cases_by_community ON moderation_cases (community_id, status,"
        " created_at DESC);"
        "CREATE INDEX IF NOT EXISTS moderation_cases_by_author ON moderation_cases (author_id, target_type, target_id);"
        "CREATE TABLE IF NOT EXISTS content_holds (id INTEGER PRIMARY KEY AUTOINCREMENT, community_id INTEGER NOT NULL,"
        " target_type TEXT NOT NULL, target_id INTEGER NOT NULL, user_id INTEGER NOT NULL, reason_code TEXT NOT NULL,"
        " reason_note TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL);");
}

// The communities have to be in place before this runs: a seeded hold takes its user from the
// community's owner, and that column does not accept null. Missing texts and ids fall back to
// defaults, so a sparse entry still becomes a case.
void CommunityModerationModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = times::nowMs();
    // Turns an age in hours into a time: 1.5 gives now minus 5,400,000 ms. An absent key gives no
    // value rather than now, so a case that was never submitted or decided keeps a null time.
    const auto hoursAgo = [now](const Json &item, const char *key) -> std::optional<qint64> {
        if (!item.contains(key))
            return std::nullopt;
        return now - qint64(item.value(key, 0.0) * kModerationHourMs);
    };
    for (const Json &item : world.value("cases", Json::array())) {
        const qint64 communityId = json::integer(item, "community").value_or(0);
        const QString targetType = json::string(item, "target_type").value_or(QStringLiteral("post"));
        const qint64 targetId = json::integer(item, "target_id").value_or(0);
        std::optional<qint64> holdId;
        const std::optional<qint64> submitted = hoursAgo(item, "submitted_hours_ago");
        // The hold goes in before the case, because the case row stores its id. Without a
        // submission time the hold is dated now.
        if (item.value("held", false)) {
            context.db.run("INSERT INTO content_holds (community_id, target_type, target_id, user_id, reason_code,"
                           " created_at) VALUES (?, ?, ?, (SELECT owner_id FROM communities WHERE id = ?), ?, ?)",
                communityId, targetType, targetId, communityId,
                json::string(item, "reason_code").value_or(QStringLiteral("other")), submitted.value_or(now));
            holdId = context.db.lastInsertId();
        }
        // A plain insert: a case id that is already in the table makes it fail instead of
        // replacing the row.
        context.db.run("INSERT INTO moderation_cases (id, community_id, target_type, target_id, author_id, status, title,"
                       " content_preview, reason_code, reason_note, decision_reason, rule_basis, restored, hold_id,"
                       " submission_action, created_at, submitted_at, decided_at)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            json::integer(item, "id"), communityId, targetType, targetId, json::integer(item, "author").value_or(0),
            json::string(item, "status").value_or(QStringLiteral("pending")),
            json::string(item, "title").value_or(QString()), json::string(item, "content_preview").value_or(QString()),
            json::string(item, "reason_code").value_or(QString()), json::string(item, "reason_note").value_or(QString()),
            json::string(item, "decision_reason").value_or(QString()),
            json::string(item, "rule_basis").value_or(QString()), qint64(item.value("restored", false) ? 1 : 0),
            holdId, json::string(item, "submission_action"), hoursAgo(item, "hours_ago").value_or(now), submitted,
            hoursAgo(item, "decided_hours_ago"));
    }
}

void CommunityModerationModule::registerRoutes(ServerContext &context)
{
    // Has to be set before any request arrives, since the handlers read the database through it.
    // The routes also capture this module, so both it and the context must outlive the router's
    // use of them.
    m_context = &context;
    ApiRouter &router = context.router;
    router.add("GET", v1(QStringLiteral("/me/moderation-capabilities")),
        [this](ApiRequest &request) { return capabilities(request); });
    router.add("POST", v2(QStringLiteral("/communities/:community_id/content-holds")),
        [this](ApiRequest &request) { return hold(request); }, {RouteAccess::User, true});
    router.add("GET", v2(QStringLiteral("/communities/:community_id/report-tasks")),
        [this](ApiRequest &request) { return tasks(request); });
    router.add("GET", v2(QStringLiteral("/communities/:community_id/report-tasks/:case_id")),
        [this](ApiRequest &request) { return task(request); });
    router.add("POST", v2(QStringLiteral("/communities/:community_id/report-tasks/:case_id/submissions")),
        [this](ApiRequest &request) { return submit(request); }, {RouteAccess::User, true});
    router.add("GET", v1(QStringLiteral("/me/content-dispositions")),
        [this](ApiRequest &request) { return dispositions(request); });
    router.add("GET", v1(QStringLiteral("/me/content-dispositions/:case_id")),
        [this](ApiRequest &request) { return disposition(request); });
}

// The answer is the same for every user and needs no database access.
ApiReply CommunityModerationModule::capabilities(ApiRequest &) const
{
    // Moderation is open on this platform; what a user may moderate is decided per community.
    return ApiReply::ok(Json{{"enabled", true}, {"can_hide", true}});
}

// Hides a post or comment on the owner's own initiative, without a report before it. The case is
// therefore created as "platform_pending" with the action "hide" already filled in, and never
// passes through "pending".
ApiReply CommunityModerationModule::hold(ApiRequest &request) const
{
    Database &db = m_context->db;
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    requireOwner(db, communityId, request.userId());
    requireIdempotencyKey(request);
    const QString type = request.requireText("target_type", QStringLiteral("请选择要隐藏的内容"));
    const qint64 targetId = request.requireInteger("target_id", QStringLiteral("请选择要隐藏的内容"));
    std::optional<SqlRow> target;
    // Both queries give the same three columns, so the code below need not know the type; a
    // comment has no title and gets an empty one. A comment belongs to a community only through
    // its post, hence the join. Content that is not published is not found.
    if (type == QLatin1String("post"))
        target = db.row("SELECT author_id, title, content FROM posts WHERE id = ? AND community_id = ?"
                        " AND status = 'published'",
            targetId, communityId);
    else if (type == QLatin1String("comment"))
        target = db.row("SELECT c.author_id, '' AS title, c.content FROM comments c JOIN posts p ON p.id = c.post_id"
                        " WHERE c.id = ? AND p.community_id = ? AND c.state = 'published'",
            targetId, communityId);
    else
        throw ApiError::badRequest(QStringLiteral("只能隐藏帖子或评论"));
    if (!target)
        throw ApiError::notFound(QStringLiteral("内容不存在或不属于该社区"));
    // Stops a second hold while the first still waits for the platform. A decided case does not
    // block a new hold, and neither does one that was passed on without hiding.
    if (db.scalar(0, "SELECT COUNT(*) FROM moderation_cases WHERE target_type = ? AND target_id = ?"
                     " AND status = 'platform_pending' AND hold_id IS NOT NULL",
            type, targetId)
        > 0)
        throw ApiError::conflict(40902, QStringLiteral("该内容已临时隐藏，正在等待平台审核"));
    const auto [code, note] = moderationReason(request);
    const qint64 now = times::nowMs();
    db.run("INSERT INTO content_holds (community_id, target_type, target_id, user_id, reason_code, reason_note,"
           " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        communityId, type, targetId, request.userId(), code, note, now);
    // Read before the next insert, because after that lastInsertId gives the case's id, as the
    // reply below uses it.
    const qint64 holdId = db.lastInsertId();
    // The reason is stored twice: as the reason of the case, which the views show, and as the
    // owner's submission. Creation and submission share one timestamp, and the preview keeps the
    // first 120 characters.
    db.run("INSERT INTO moderation_cases (community_id, target_type, target_id, author_id, status, title, content_preview,"
           " reason_code, reason_note, hold_id, submission_action, submission_reason_code, submission_reason_note,"
           " created_at, submitted_at) VALUES (?, ?, ?, ?, 'platform_pending', ?, ?, ?, ?, ?, 'hide', ?, ?, ?, ?)",
        communityId, type, targetId, target->integer("author_id"), target->text("title"),
        target->text("content").left(120), code, note, holdId, code, note, now, now);
    return ApiReply::ok(Json{{"hold_id", holdId}, {"case_id", db.lastInsertId()}, {"status", "platform_pending"}});
}

// Lists a community's cases for its owner, newest first, filtered by a status that has to be
// given: an absent one reads as empty and is refused.
ApiReply CommunityModerationModule::tasks(ApiRequest &request) const
{
    Database &db = m_context->db;
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    requireOwner(db, communityId, request.userId());
    const QString status = request.query(QStringLiteral("status")).value_or(QString()).trimmed();
    // The query always binds two statuses. "pending" is bound twice, which matches the same rows
    // as once, while "completed" stands for "confirmed" and "rejected".
    QString first = status;
    QString second = status;
    if (status == QLatin1String("completed")) {
        first = QStringLiteral("confirmed");
        second = QStringLiteral("rejected");
    } else if (status != QLatin1String("pending") && status != QLatin1String("platform_pending")) {
        throw ApiError::badRequest(QStringLiteral("status 参数无效"));
    }
    // The cursor holds a single key, the offset: after a first page of 10 it is 10. Since it
    // counts rows, a case that enters or leaves the filtered list between two requests shifts the
    // next page.
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(kModerationPageSize, 50);
    const std::string sql = std::string(kCaseColumns)
        + " WHERE community_id = ? AND status IN (?, ?) ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?";
    // One row more than the limit shows whether another page follows.
    const std::vector<SqlRow> rows = db.rows(sql.c_str(), communityId, first, second, qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    // Runs over the page's ids and not over the rows, so the extra row is left out of the answer.
    for (qsizetype i = 0; i < page.ids.size(); ++i)
        items.push_back(caseJson(rows.at(size_t(i)), true));
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply CommunityModerationModule::task(ApiRequest &request) const
{
    Database &db = m_context->db;
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    requireOwner(db, communityId, request.userId());
    // The community is part of the condition, so an owner cannot read another community's case by
    // its id; it looks the same as a missing one.
    const std::string sql = std::string(kCaseColumns) + " WHERE id = ? AND community_id = ?";
    const std::optional<SqlRow> row = db.row(sql.c_str(), request.idParam(QStringLiteral("case_id")), communityId);
    if (!row)
        throw ApiError::notFound(QStringLiteral("举报待办不存在"));
    return ApiReply::ok(caseJson(*row, true));
}

// Records the owner's answer to a report: "hide" puts a hold on the content, "refer" passes the
// case on without one. Either way the case then waits for the platform.
ApiReply CommunityModerationModule::submit(ApiRequest &request) const
{
    Database &db = m_context->db;
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    const qint64 caseId = request.idParam(QStringLiteral("case_id"));
    requireOwner(db, communityId, request.userId());
    requireIdempotencyKey(request);
    const QString action = request.requireText("action", QStringLiteral("请选择处理方式"));
    if (action != QLatin1String("hide") && action != QLatin1String("refer"))
        throw ApiError::badRequest(QStringLiteral("处理方式无效"));
    const auto [code, note] = moderationReason(request);
    const std::string sql = std::string(kCaseColumns) + " WHERE id = ? AND community_id = ?";
    const std::optional<SqlRow> current = db.row(sql.c_str(), caseId, communityId);
    if (!current)
        throw ApiError::notFound(QStringLiteral("举报待办不存在"));
    // An answer is accepted once: the update below moves the case out of "pending", and a later
    // attempt ends here with a conflict.
    if (current->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40903, QStringLiteral("该举报已处理，请刷新后查看"));
    const qint64 now = times::nowMs();
    // Stays empty for "refer", so the case then has no hold, and the duplicate check in hold does
    // not count it.
    std::optional<qint64> holdId;
    if (action == QLatin1String("hide")) {
        db.run("INSERT INTO content_holds (community_id, target_type, target_id, user_id, reason_code, reason_note,"
               " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            communityId, current->text("target_type"), current->integer("target_id"), request.userId(), code, note, now);
        holdId = db.lastInsertId();
    }
    // The owner's reason goes into the submission columns, leaving the reason the case was opened
    // with unchanged.
    db.run("UPDATE moderation_cases SET status = 'platform_pending', submission_action = ?, submission_reason_code = ?,"
           " submission_reason_note = ?, hold_id = ?, submitted_at = ? WHERE id = ?",
        action, code, note, holdId, now, caseId);
    // Read again so that the reply carries the new status, under which can_submit is false.
    const std::optional<SqlRow> answered = db.row(sql.c_str(), caseId, communityId);
    return ApiReply::ok(caseJson(*answered, true));
}

// Shows an author the cases about one of their own posts or comments. The author condition means
// that asking about someone else's content gives an empty list, not an error.
ApiReply CommunityModerationModule::dispositions(ApiRequest &request) const
{
    const QString type = request.query(QStringLiteral("target_type")).value_or(QString()).trimmed();
    if (type != QLatin1String("post") && type != QLatin1String("comment"))
        throw ApiError::badRequest(QStringLiteral("target_type 参数无效"));
    bool numeric = false;
    // An absent or non-numeric id fails the conversion and is refused together with zero and
    // negative ones.
    const qint64 targetId = request.query(QStringLiteral("target_id")).value_or(QString()).trimmed().toLongLong(&numeric);
    if (!numeric || targetId <= 0)
        throw ApiError::badRequest(QStringLiteral("target_id 参数无效"));
    // There is no cursor here: the list ends at the 20 newest cases.
    const std::string sql = std::string(kCaseColumns)
        + " WHERE author_id = ? AND target_type = ? AND target_id = ? ORDER BY created_at DESC, id DESC LIMIT 20";
    Json items = Json::array();
    // Passing false keeps can_submit off in the author's view, even when the author also owns the
    // community.
    for (const SqlRow &row : m_context->db.rows(sql.c_str(), request.userId(), type, targetId))
        items.push_back(caseJson(row, false));
    return ApiReply::ok(Json{{"items", std::move(items)}});
}

ApiReply CommunityModerationModule::disposition(ApiRequest &request) const
{
    // Someone else's case gives the same 404 as one that does not exist, so the answer does not
    // reveal it.
    const std::string sql = std::string(kCaseColumns) + " WHERE id = ? AND author_id = ?";
    const std::optional<SqlRow> row
        = m_context->db.row(sql.c_str(), request.idParam(QStringLiteral("case_id")), request.userId());
    if (!row)
        throw ApiError::notFound(QStringLiteral("处置记录不存在"));
    return ApiReply::ok(caseJson(*row, false));
}
