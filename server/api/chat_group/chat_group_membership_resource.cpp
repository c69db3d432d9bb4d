/*
 * Moves users into and out of chat groups while keeping the membership row, the application that
 * may precede it and the chat service's group in step. The handlers load the group first and check
 * its state and the caller's rights before they write. An immediate join() and an approving
 * decide() meet in admit(); for a group with the approval policy join() only leaves a pending
 * application, which decide(), leave() or dissolve() later closes. The tables must exist before
 * the first request, including the application sources that applications() joins in.
 */
#include "api/chat_group/chat_group_membership_resource.h"

#include "api/chat_group/chat_group_presenter.h"
#include "api/chat_group/chat_group_store.h"
#include "api/common/page_cursor.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// uses two of the 100.
constexpr int kApplicationMessageMax = 100;

// One answer for an id that matches no group and for a group that is no longer active, so the
// caller cannot tell the two apart.
ApiError missingGroup()
{
    return ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
}

} // namespace

ChatGroupMembershipResource::ChatGroupMembershipResource(
    ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter)
    : m_context(context)
    , m_store(store)
    , m_presenter(presenter)
{
}

// The handlers capture this, so the resource has to live for as long as the router may call them.
void ChatGroupMembershipResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("PUT", v1(QStringLiteral("/chat-groups/:chat_group_id/membership")),
        [this](ApiRequest &request) { return join(request); });
    router.add("DELETE", v1(QStringLiteral("/chat-groups/:chat_group_id/membership")),
        [this](ApiRequest &request) { return leave(request); });
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/join-applications")),
        [this](ApiRequest &request) { return applications(request); });
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/join-applications/:application_id/decisions")),
        [this](ApiRequest &request) { return decide(request); }, {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/chat_groups/:chat_group_id/dissolutions")),
        [this](ApiRequest &request) { return dissolve(request); }, {RouteAccess::User, true});
}

// Saves a whole fresh record instead of patching the earlier one: the role is "member" whatever it
// was before, so a returning administrator does not regain the old rights. The version carries on
// from the earlier row, so someone who left at version 4 comes back at 5, while a first-time
// member starts at 1. join() and decide() both call this inside their transaction.
void ChatGroupMembershipResource::admit(qint64 groupId, qint64 userId, qint64 atMs)
{
    const std::optional<ChatGroupMemberRecord> earlier = m_store.member(groupId, userId);
    m_store.saveMember({groupId, userId, QStringLiteral("member"), QStringLiteral("active"),
        earlier ? earlier->version + 1 : 1, std::nullopt, atMs});
    // The chat service is optional; without it the membership exists in the database alone.
    if (m_context.chat)
        m_context.chat->addGroupMembers(chatIds::imGroupId(groupId), {userId});
}

ApiReply ChatGroupMembershipResource::join(ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw missingGroup();
    // The body is optional, and a request without one joins with an empty message. Trimming comes
    // before the length check, so surrounding blanks do not count towards the limit.
    const QString message = request.jsonOrNothing() ? request.optionalText("application_message").value_or(QString()).trimmed()
                                                    : QString();
    if (message.size() > kApplicationMessageMax)
        throw ApiError::badRequest(QStringLiteral("申请说明最多 100 字"));
    const qint64 userId = request.userId();
    Json data = Json::object();
    data["chat_group_id"] = group->id;
    // Tested before the member limit, so repeating the request is harmless for someone already in:
    // a member of a full group gets "active" with changed false, not the conflict below.
    if (m_store.isActiveMember(group->id, userId)) {
        data["membership_status"] = "active";
        data["changed"] = false;
        return ApiReply::ok(data);
    }
    // Applies to applications as well as to immediate joins. With a limit of 200, a group of 199
    // active members still takes a request and one of 200 refuses it; people who left do not
    // count.
    if (m_store.activeMemberCount(group->id) >= group->memberLimit)
        throw ApiError::conflict(40921, QStringLiteral("群成员已满"));
    const qint64 now = times::nowMs();
    if (group->joinPolicy == QLatin1String("approval")) {
        // Repeating an application returns the id of the one still waiting, and the message sent
        // the second time is not stored. Only pending rows are looked for, so someone who was
        // rejected or withdrew gets a new row.
        qint64 pending = m_context.db.scalar(0,
            "SELECT id FROM chat_group_applications WHERE group_id = ? AND user_id = ? AND status = 'pending'", group->id,
            userId);
        if (pending == 0) {
            m_context.db.run("INSERT INTO chat_group_applications (group_id, user_id, message, status, created_at)"
                             " VALUES (?, ?, ?, 'pending', ?)",
                group->id, userId, message, now);
            pending = m_context.db.lastInsertId();
        }
        data["membership_status"] = "pending";
        data["application_id"] = pending;
        data["changed"] = true;
        return ApiReply::ok(data);
    }
    m_context.db.transaction([&] { admit(group->id, userId, now); });
    data["membership_status"] = "active";
    data["changed"] = true;
    // The group is read again because the record loaded at the top dates from before the
    // admission.
    data["group"] = m_presenter.detail(*m_store.group(group->id), userId);
    return ApiReply::ok(data);
}

ApiReply ChatGroupMembershipResource::leave(ApiRequest &request)
{
    // The status is not checked here, unlike in join(), so an ordinary member can still leave a
    // group that has been dissolved.
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group)
        throw missingGroup();
    const qint64 userId = request.userId();
    std::optional<ChatGroupMemberRecord> member = m_store.member(group->id, userId);
    Json data = Json::object();
    data["chat_group_id"] = group->id;
    if (!member || member->status != QLatin1String("active")) {
        // Withdrawing an application is leaving before one was in.
        m_context.db.run("UPDATE chat_group_applications SET status = 'canceled', decided_at = ? WHERE group_id = ?"
                         " AND user_id = ? AND status = 'pending'",
            times::nowMs(), group->id, userId);
        // changes() reports on the latest statement, so it has to be read before anything else is
        // written. It separates a withdrawn application ("canceled") from a caller who had nothing
        // to leave ("none").
        const bool withdrawn = m_context.db.changes() > 0;
        data["membership_status"] = withdrawn ? "canceled" : "none";
        data["changed"] = withdrawn;
        return ApiReply::ok(data);
    }
    // Letting the owner go would leave the group with nobody able to dissolve it, since dissolve()
    // accepts only an active owner.
    if (member->role == QLatin1String("owner"))
        throw ApiError::conflict(40922, QStringLiteral("群主需先转让群主或解散群聊"));
    // The row is kept and marked, not deleted, so that admit() can continue its version. The role
    // drops to "member" too, which keeps a former administrator's rights from staying in the row.
    member->status = QStringLiteral("left");
    member->role = QStringLiteral("member");
    member->version += 1;
    m_context.db.transaction([&] { m_store.saveMember(*member); });
    // Runs after the transaction, so a save that throws does not take the user out of the chat.
    if (m_context.chat)
        m_context.chat->quitGroup(chatIds::imGroupId(group->id), userId);
    data["membership_status"] = "left";
    data["changed"] = true;
    return ApiReply::ok(data);
}

ApiReply ChatGroupMembershipResource::applications(ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group)
        throw missingGroup();
    if (!m_store.manages(group->id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以查看入群申请"));
    // Without a status the pending applications are listed. Canceled ones cannot be asked for:
    // "canceled" is refused like an unknown word.
    const QString status = request.query(QStringLiteral("status")).value_or(QStringLiteral("pending")).trimmed();
    if (!QStringList{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("rejected")}.contains(status))
        throw ApiError::badRequest(QStringLiteral("status 参数无效"));
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(50, 100);
    // join() writes no source row, hence the left join and the fallback to "self". The id breaks
    // ties between equal creation times, so that the order is fixed and offsets cut it
    // consistently. One row more than the limit is fetched, 51 for a limit of 50, which shows
    // whether another page follows.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT a.id, a.user_id, a.message, a.status, COALESCE(s.request_source, 'self') AS request_source"
        " FROM chat_group_applications a LEFT JOIN chat_group_application_sources s ON s.application_id = a.id"
        " WHERE a.group_id = ? AND a.status = ? ORDER BY a.created_at DESC, a.id DESC LIMIT ? OFFSET ?",
        group->id, status, qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    // Runs over the page's ids, not over the rows, because the extra row must not be shown; both
    // are in the same order, so one index serves both.
    for (qsizetype i = 0; i < page.ids.size(); ++i) {
        const SqlRow &row = rows.at(size_t(i));
        const std::optional<Account> account = m_context.accounts.byId(row.integer("user_id"));
        Json item = Json::object();
        item["id"] = row.integer("id");
        item["user_id"] = row.integer("user_id");
        // An applicant whose account is not found stays in the list under a placeholder name, so
        // the application can still be decided.
        item["nickname"] = account ? json::utf8(account->nickname) : std::string("申请人");
        item["avatar_url"] = account ? json::utf8(m_context.absoluteUrl(account->avatarPath)) : std::string();
        item["application_message"] = json::utf8(row.text("message"));
        item["status"] = json::utf8(row.text("status"));
        item["request_source"] = json::utf8(row.text("request_source"));
        items.push_back(std::move(item));
    }
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply ChatGroupMembershipResource::decide(ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw missingGroup();
    const qint64 applicationId = request.idParam(QStringLiteral("application_id"));
    const QString decision = request.requireText("decision", QStringLiteral("请选择通过或拒绝"));
    if (decision != QLatin1String("approve") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("decision 必须为 approve 或 reject"));
    if (!m_store.manages(group->id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以处理入群申请"));
    // Matching the group as well as the id stops a manager of one group from deciding another
    // group's application by its number; such an id is answered as not found.
    const std::optional<SqlRow> application = m_context.db.row(
        "SELECT user_id, status FROM chat_group_applications WHERE id = ? AND group_id = ?", applicationId, group->id);
    if (!application)
        throw ApiError::notFound(QStringLiteral("入群申请不存在"));
    // An application is decided once. A second decision, or one on an application withdrawn
    // meanwhile, gets a conflict and changes nothing.
    if (application->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40923, QStringLiteral("该入群申请已处理"));
    const bool approve = decision == QLatin1String("approve");
    const qint64 applicant = application->integer("user_id");
    // Room is checked again because the group may have filled up while the application waited. A
    // rejection needs no room and goes through in a full group.
    if (approve && m_store.activeMemberCount(group->id) >= group->memberLimit)
        throw ApiError::conflict(40921, QStringLiteral("群成员已满"));
    const qint64 now = times::nowMs();
    // The decision and the membership are saved together, so no application can end up approved
    // without its applicant being a member.
    m_context.db.transaction([&] {
        m_context.db.run("UPDATE chat_group_applications SET status = ?, decided_at = ? WHERE id = ?",
            approve ? QStringLiteral("approved") : QStringLiteral("rejected"), now, applicationId);
        if (approve)
            admit(group->id, applicant, now);
    });
    Json data = Json::object();
    data["id"] = applicationId;
    data["chat_group_id"] = group->id;
    data["user_id"] = applicant;
    data["status"] = approve ? "approved" : "rejected";
    data["membership_status"] = approve ? "active" : "rejected";
    // The application's state after its one decision: pending was its first version.
    data["version"] = 2;
    data["reviewed_at"] = json::utf8(times::iso(now));
    data["reviewed_by_user_id"] = request.userId();
    return ApiReply::ok(data);
}

ApiReply ChatGroupMembershipResource::dissolve(ApiRequest &request)
{
    std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw missingGroup();
    const QString token = request.requireText("confirmation_token", QStringLiteral("请确认解散群聊"));
    const std::optional<ChatGroupMemberRecord> mine = m_store.member(group->id, request.userId());
    if (!mine || mine->status != QLatin1String("active") || mine->role != QLatin1String("owner"))
        throw ApiError::forbidden(QStringLiteral("只有群主可以解散群聊"));
    // The token is compared with one computed from the group as it is now. If they differ, the
    // caller confirmed something other than the present state and has to load the group again.
    if (token != ChatGroupPresenter::dissolutionToken(*group))
        throw ApiError::stale(QStringLiteral("群聊信息已更新，请刷新后重试"));
    group->status = QStringLiteral("dissolved");
    group->version += 1;
    m_context.db.transaction([&] {
        m_store.saveGroup(*group);
        // Closed in the same transaction because decide() refuses a group that is not active, so
        // an application left pending could no longer be approved or rejected.
        m_context.db.run("UPDATE chat_group_applications SET status = 'canceled', decided_at = ? WHERE group_id = ?"
                         " AND status = 'pending'",
            times::nowMs(), group->id);
    });
    if (m_context.chat)
        m_context.chat->dismissGroup(chatIds::imGroupId(group->id), request.userId());
    Json data = Json::object();
    data["chat_group_id"] = group->id;
    data["status"] = "dissolved";
    return ApiReply::ok(data);
}
