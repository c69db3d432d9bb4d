/*
 * Takes in user reports and feedback, and shows users their own reports. A report goes through
 * submit, which validates the fields, checks that the target exists or that the reporter took part
 * in the chat, stores a pending row and answers with that row. list and detail read the same
 * columns through kReportSelect and shape them with reportJson. Feedback comes by two routes that
 * share one handler and goes to its own table. createSchema has to run before seed and before any
 * request is served.
 */
#include "api/report/report_module.h"

#include "api/common/page_cursor.h"
#include "chat/chat_ids.h"
#include "core/form_text.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <algorithm>

namespace {

constexpr qint64 kReportSeedHourMs = 3600LL * 1000;
constexpr int kReportNoteMax = 500;
constexpr int kReportEvidenceMax = 9;
constexpr int kFeedbackContentMax = 500;
constexpr int kFeedbackEvidenceMax = 4;

// All but the last name a row by a numeric id and are looked up in targetExists. "im_message" has
// no such id and is described by a reference object instead.
const QStringList kReportTargetTypes{QStringLiteral("post"), QStringLiteral("comment"), QStringLiteral("community"),
    QStringLiteral("chat_group"), QStringLiteral("user"), QStringLiteral("im_message")};
const QStringList kFeedbackTypes{QStringLiteral("feature_suggestion"), QStringLiteral("product_suggestion"),
    QStringLiteral("service_suggestion"), QStringLiteral("visual_suggestion")};
const QStringList kReportedContentTypes{QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("audio")};

// Reason codes are checked by form and not against a list, so a new code needs no change here.
// "spam_ad" passes; "Spam", "spam-ad" and an empty text do not.
bool isCodeName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_');
    });
}

// A list of asset id texts of at most `max` entries, or a 400.
Json assetIds(const Json &body, const char *key, int max)
{
    // Attachments are optional: a missing or null field gives an empty array, which is stored as
    // "[]".
    if (!body.contains(key) || body[key].is_null())
        return Json::array();
    const Json &list = body[key];
    if (!list.is_array() || int(list.size()) > max)
        throw ApiError::badRequest(QStringLiteral("附图最多 %1 张").arg(max));
    // Each id must be a non-empty text of at most 128 bytes. The ids are checked for form and not
    // looked up among the stored assets.
    for (const Json &value : list)
        if (!value.is_string() || value.get<std::string>().empty() || value.get<std::string>().size() > 128)
            throw ApiError::badRequest(QStringLiteral("附图格式错误"));
    return list;
}

QString textAt(const Json &object, const char *key)
{
    // A missing field and a blank one both come back as empty text, so callers need just one test.
    return json::string(object, key).value_or(QString()).trimmed();
}

// Whether the reported target exists.
bool targetExists(Database &db, const QString &type, qint64 id)
{
    // Posts and comments must still be published to be reported. For the other types an existing
    // row is enough.
    if (type == QLatin1String("post"))
        return db.scalar(0, "SELECT COUNT(*) FROM posts WHERE id = ? AND status = 'published'", id) > 0;
    if (type == QLatin1String("comment"))
        return db.scalar(0, "SELECT COUNT(*) FROM comments WHERE id = ? AND state = 'published'", id) > 0;
    if (type == QLatin1String("community"))
        return db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ?", id) > 0;
    if (type == QLatin1String("chat_group"))
        return db.scalar(0, "SELECT COUNT(*) FROM chat_groups WHERE id = ?", id) > 0;
    // What remains is "user". submit never brings "im_message" here, so a new type in
    // kReportTargetTypes needs its own branch above, or it would be looked up among the users.
    return db.scalar(0, "SELECT COUNT(*) FROM users WHERE id = ?", id) > 0;
}

// A chat message is reported only by someone who could see it: a party of the C2C conversation, a member of the
// group. The reference must name the conversation, the message and what it showed.
void checkMessageRef(Database &db, const Json &ref, qint64 reporterId)
{
    if (!ref.is_object())
        throw ApiError::badRequest(QStringLiteral("举报的消息信息不完整"));
    const QString messageId = textAt(ref, "provider_message_id");
    const QString key = textAt(ref, "conversation_key");
    const QString sender = textAt(ref, "sender_im_user_id");
    const QString hash = textAt(ref, "content_hash");
    // The message is not looked up here. These fields are tested for presence and form, and the
    // whole reference is then stored with the report.
    if (messageId.isEmpty() || sender.isEmpty() || !kReportedContentTypes.contains(textAt(ref, "content_type"))
        || hash.size() != 64 || textAt(ref, "sent_at").isEmpty())
        throw ApiError::badRequest(QStringLiteral("举报的消息信息不完整"));
    const QString me = chatIds::imUserId(reporterId);
    if (key.startsWith(QLatin1String("c2c:"))) {
        // The key names the other party as the reporter sees the conversation. For reporter A and
        // key "c2c:B" the sender may be A or B; a sender C, or the reporter's own id as the peer,
        // answers 403.
        const QString peer = key.mid(4);
        if (peer.isEmpty() || peer == me || (sender != me && sender != peer))
            throw ApiError::forbidden(QStringLiteral("只能举报你所在会话中的消息"));
        return;
    }
    if (key.startsWith(QLatin1String("group:"))) {
        const QString groupId = key.mid(6);
        // Takes the number out of the key: "group:@TGS#42" leaves "@TGS#42" and then 42. A group
        // id of another form, or one without a valid number, becomes 0 and goes on to the
        // membership query.
        const qint64 id = groupId.startsWith(QLatin1String("@TGS#")) ? groupId.mid(5).toLongLong() : 0;
        // The reference must repeat the group of its key and carry a whole sequence number. This
        // comes before the membership query, so an inconsistent reference answers 400 and not 403.
        if (textAt(ref, "provider_group_id") != groupId || !json::exactInteger(ref.value("provider_message_sequence", Json())))
            throw ApiError::badRequest(QStringLiteral("举报的消息信息不完整"));
        // Membership has to be active now; a member who has left can no longer report the group's
        // messages.
        if (db.scalar(0, "SELECT COUNT(*) FROM chat_group_members WHERE group_id = ? AND user_id = ? AND status = 'active'",
                id, reporterId)
            == 0)
            throw ApiError::forbidden(QStringLiteral("只能举报你所在会话中的消息"));
        return;
    }
    throw ApiError::badRequest(QStringLiteral("举报的消息信息不完整"));
}

// Needs a row with the columns of kReportSelect. target_id is null for a reported chat message,
// and handled_at is null until the report has been handled.
Json reportJson(const SqlRow &row)
{
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["target_type"] = json::utf8(row.text("target_type"));
    item["target_id"] = row.isNull("target_id") ? Json(nullptr) : Json(row.integer("target_id"));
    item["status"] = json::utf8(row.text("status"));
    item["reason_code"] = json::utf8(row.text("reason_code"));
    item["reason_note"] = json::utf8(row.text("reason_note"));
    item["decision_reason_note"] = json::utf8(row.text("decision_reason_note"));
    item["created_at"] = json::utf8(times::iso(row.integer("created_at")));
    item["handled_at"] = row.isNull("handled_at") ? Json(nullptr) : Json(json::utf8(times::iso(row.integer("handled_at"))));
    return item;
}

// Shared by submit, list and detail, which append their own WHERE. Keep id and created_at in front
// for the paging in list, and add a column here before reportJson reads it.
constexpr const char *kReportSelect
    = "SELECT id, created_at, target_type, target_id, status, reason_code, reason_note, decision_reason_note, handled_at"
      " FROM reports";

} // namespace

void ReportModule::createSchema(ServerContext &context)
{
    // Existing tables are left as they are, so a column added to this text does not reach a
    // database that already has the table. target_id may be NULL because a chat message report has
    // none and fills message_ref instead.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " target_type TEXT NOT NULL, target_id INTEGER, reason_code TEXT NOT NULL, reason_note TEXT NOT NULL DEFAULT '',"
        " evidence TEXT NOT NULL DEFAULT '[]', message_ref TEXT, status TEXT NOT NULL DEFAULT 'pending',"
        " decision_reason_note TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, handled_at INTEGER);"
        "CREATE TABLE IF NOT EXISTS feedback_tickets (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " feedback_type TEXT NOT NULL, content TEXT NOT NULL, evidence TEXT NOT NULL DEFAULT '[]',"
        " contact_phone TEXT, with_diagnostics INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'submitted',"
        " created_at INTEGER NOT NULL);");
}

// Adds the sample reports of the seed data. Rows with a given id are plainly inserted, so an id
// that is already in the table breaks the primary key and this should run on a table without them.
void ReportModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = times::nowMs();
    for (const Json &report : world.value("reports", Json::array())) {
        // Times are given as hours before now, which keeps the samples recent: 1.5 hours ago is
        // 1.5 * 3600000 = 5400000 ms earlier. Without "handled_hours_ago" the report stays
        // unhandled, with NULL as its time.
        const std::optional<qint64> handled = report.contains("handled_hours_ago")
            ? std::optional<qint64>(now - qint64(report.value("handled_hours_ago", 0.0) * kReportSeedHourMs))
            : std::nullopt;
        context.db.run("INSERT INTO reports (id, user_id, target_type, target_id, reason_code, reason_note, status,"
                       " decision_reason_note, created_at, handled_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            json::integer(report, "id"), json::integer(report, "user_id").value_or(0),
            json::string(report, "target_type").value_or(QStringLiteral("post")), json::integer(report, "target_id"),
            json::string(report, "reason_code").value_or(QStringLiteral("other")),
            json::string(report, "reason_note").value_or(QString()),
            json::string(report, "status").value_or(QStringLiteral("pending")),
            json::string(report, "decision_reason_note").value_or(QString()),
            now - qint64(report.value("hours_ago", 1.0) * kReportSeedHourMs), handled);
    }
}

void ReportModule::registerRoutes(ServerContext &context)
{
    // The handlers keep a pointer to this module and a reference to the context, so both must live
    // as long as the router can call them.
    ApiRouter &router = context.router;
    router.add("POST", v1(QStringLiteral("/reports")),
        [this, &context](ApiRequest &request) { return submit(context, request); }, {RouteAccess::User, true});
    router.add("GET", v1(QStringLiteral("/me/reports")),
        [this, &context](ApiRequest &request) { return list(context, request); });
    router.add("GET", v1(QStringLiteral("/me/reports/:report_id")),
        [this, &context](ApiRequest &request) { return detail(context, request); });
    router.add("POST", v1(QStringLiteral("/feedback")),
        [this, &context](ApiRequest &request) { return feedback(context, request, false); }, {RouteAccess::User, true});
    router.add("POST", v2(QStringLiteral("/feedback/diagnostics")),
        [this, &context](ApiRequest &request) { return feedback(context, request, true); }, {RouteAccess::User, true});
}

ApiReply ReportModule::submit(ServerContext &context, ApiRequest &request) const
{
    const Json &body = request.json();
    const QString type = request.requireText("target_type", QStringLiteral("请选择举报对象"));
    if (!kReportTargetTypes.contains(type))
        throw ApiError::badRequest(QStringLiteral("不支持举报该类型的内容"));
    const QString reason = request.requireText("reason_code", QStringLiteral("请选择举报原因"));
    if (!isCodeName(reason))
        throw ApiError::badRequest(QStringLiteral("举报原因无效"));
    const QString note = request.optionalText("reason_note").value_or(QString()).trimmed();
    if (formText::length(note) > kReportNoteMax)
        throw ApiError::badRequest(QStringLiteral("补充说明最多 500 字"));
    const Json evidence = assetIds(body, "evidence_asset_ids", kReportEvidenceMax);
    // One of these two gets filled: messageRef for a chat message, targetId for everything else.
    // The other is stored as NULL.
    std::optional<qint64> targetId;
    Json messageRef = nullptr;
    if (type == QLatin1String("im_message")) {
        messageRef = body.value("im_message_ref", Json());
        checkMessageRef(context.db, messageRef, request.userId());
    } else {
        targetId = request.requireInteger("target_id", QStringLiteral("请选择举报对象"));
        // The existence test comes before the self-report test, so a user id without an account
        // answers 404.
        if (*targetId <= 0 || !targetExists(context.db, type, *targetId))
            throw ApiError::notFound(QStringLiteral("举报的内容不存在或已删除"));
        if (type == QLatin1String("user") && *targetId == request.userId())
            throw ApiError::unprocessable(42201, QStringLiteral("不能举报自己"));
    }
    // decision_reason_note is left to the table's default and handled_at to NULL, since both
    // belong to the later handling.
    context.db.run("INSERT INTO reports (user_id, target_type, target_id, reason_code, reason_note, evidence, message_ref,"
                   " status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', ?)",
        request.userId(), type, targetId, reason, note, evidence,
        messageRef.is_null() ? std::optional<QString>() : std::optional<QString>(json::text(messageRef.dump())), times::nowMs());
    // The answer is read back from the table, so it holds the defaults as stored and has the same
    // shape as in list and detail. The last insert id must be used before another insert runs.
    const QByteArray sql = QByteArray(kReportSelect) + " WHERE id = ?";
    return ApiReply::ok(reportJson(*context.db.row(sql.constData(), context.db.lastInsertId())));
}

ApiReply ReportModule::list(ServerContext &context, ApiRequest &request) const
{
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(20, 50);
    // Pages continue from the last row seen and not from an offset, so reports made in the
    // meantime do not shift them. A first page has no cursor, and "? = 0" then lets all the user's
    // rows through. After a row at time 1000 with id 7 come rows older than 1000, or those at 1000
    // with an id below 7; the id settles equal times.
    const QByteArray sql = QByteArray(kReportSelect)
        + " WHERE user_id = ? AND (? = 0 OR created_at < ? OR (created_at = ? AND id < ?))"
          " ORDER BY created_at DESC, id DESC LIMIT ?";
    // The id and the time lead the row, as the keyset page reads them.
    const std::vector<SqlRow> rows = context.db.rows(
        sql.constData(), request.userId(), after.given, after.at, after.at, after.id, qint64(limit) + 1);
    // The query asks for one row beyond the limit, which shows whether a further page exists.
    const IdPage page = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    // Runs over the ids of the page and not over rows, so the extra row is not sent. Both have the
    // same order, which is why one index serves for both.
    for (qsizetype i = 0; i < page.ids.size(); ++i)
        items.push_back(reportJson(rows.at(size_t(i))));
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply ReportModule::detail(ServerContext &context, ApiRequest &request) const
{
    // The user is part of the condition, so another user's report answers the same 404 as one that
    // does not exist.
    const QByteArray sql = QByteArray(kReportSelect) + " WHERE id = ? AND user_id = ?";
    const std::optional<SqlRow> row
        = context.db.row(sql.constData(), request.idParam(QStringLiteral("report_id")), request.userId());
    if (!row)
        throw ApiError::notFound(QStringLiteral("举报记录不存在"));
    return ApiReply::ok(reportJson(*row));
}

ApiReply ReportModule::feedback(ServerContext &context, ApiRequest &request, bool withDiagnostics) const
{
    // A copy, because the diagnostics route replaces it with the object inside it.
    Json body = request.json();
    if (withDiagnostics) {
        // The diagnostics go only with the user's consent to send them.
        if (!body.value("consent", Json()).is_object() || !body.value("request", Json()).is_object())
            throw ApiError::badRequest(QStringLiteral("缺少诊断信息授权"));
        // The inner "request" has the same fields as a plain feedback body, so from here on both
        // routes share the same checks.
        body = body["request"];
    }
    const QString type = textAt(body, "feedback_type");
    if (!kFeedbackTypes.contains(type))
        throw ApiError::badRequest(QStringLiteral("请选择反馈类型"));
    if (body.contains("content") && !body["content"].is_string())
        throw ApiError::badRequest(QStringLiteral("请填写反馈内容"));
    const QString content = textAt(body, "content");
    if (content.isEmpty() || content.size() > kFeedbackContentMax + 2000)
        throw ApiError::badRequest(QStringLiteral("请填写反馈内容"));
    const Json evidence = assetIds(body, "evidence_asset_ids", kFeedbackEvidenceMax);
    const QString phone = textAt(body, "contact_phone");
    // The phone is optional. If given it must be 11 digits after trimming, so one written with
    // spaces or a country prefix is refused; a blank one is stored as NULL.
    if (!phone.isEmpty()
        && (phone.size() != 11 || !std::all_of(phone.begin(), phone.end(), [](QChar c) { return c.isDigit(); })))
        throw ApiError::badRequest(QStringLiteral("请输入正确的手机号"));
    // Taken once, so the stored time and the one in the answer are the same.
    const qint64 now = times::nowMs();
    context.db.run("INSERT INTO feedback_tickets (user_id, feedback_type, content, evidence, contact_phone, with_diagnostics,"
                   " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        request.userId(), type, content, evidence, phone.isEmpty() ? std::optional<QString>() : std::optional<QString>(phone),
        withDiagnostics, now);
    Json data = Json::object();
    data["id"] = context.db.lastInsertId();
    // The insert leaves status to the table's default, which is this same word; change both
    // together.
    data["status"] = "submitted";
    data["created_at"] = json::utf8(times::iso(now));
    return ApiReply::ok(data);
}
