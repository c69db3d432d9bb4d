/*
 * Lets active members invite others, and lets invitations be listed, answered and canceled. What
 * an invitation does depends on the group's join policy: with "approval" it is linked to a join
 * application and waits for review, otherwise the invitee joins at once. Pending invitations
 * without such a link, like the seeded ones, are the ones an invitee answers through decide or an
 * inviter withdraws through cancel. The link table keeps the two kinds apart, so the handlers
 * consult it before they act on an invitation or show its status. Membership is written in a
 * transaction first, and the chat hub is told afterwards if there is one.
 */
#include "api/chat_group/chat_group_invitation_resource.h"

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

// Applied twice in invite: to the raw list before any lookup, and to the distinct ids that remain.
constexpr int kInvitationsPerCommand = 100;
constexpr qint64 kInvitationSeedHourMs = 3600 * 1000;

// The start of a query to which callers add their own WHERE. invitationJson reads these columns by
// name, so a column dropped here breaks it.
const char *const kInvitationColumns
    = "SELECT id, group_id, inviter_id, invitee_id, status, created_at FROM chat_group_invitations";

// The invitation's status as its review decided it: an invitation into a group that reviews new members is the
// join application it made.
QString reviewedInvitationStatus(const QString &applicationStatus)
{
    // Gives both kinds of invitation the same word for success. Any other application status, such
    // as "pending", passes through unchanged.
    if (applicationStatus == QLatin1String("approved"))
        return QStringLiteral("accepted");
    return applicationStatus;
}

} // namespace

ChatGroupInvitationResource::ChatGroupInvitationResource(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

// The primary key on invitation_id allows an invitation one application at most. The queries below
// also use chat_group_applications and chat_group_application_sources, which are not created here
// and have to exist before requests arrive.
void ChatGroupInvitationResource::createSchema()
{
    m_context.db.exec("CREATE TABLE IF NOT EXISTS chat_group_invitations (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " group_id INTEGER NOT NULL, inviter_id INTEGER NOT NULL, invitee_id INTEGER NOT NULL,"
                      " status TEXT NOT NULL DEFAULT 'pending', created_at INTEGER NOT NULL, decided_at INTEGER);"
                      "CREATE INDEX IF NOT EXISTS chat_group_invitations_invitee ON chat_group_invitations (invitee_id, status);"
                      // An invitation into a group that reviews new members waits as this join application.
                      "CREATE TABLE IF NOT EXISTS chat_group_invitation_applications (invitation_id INTEGER PRIMARY KEY,"
                      " application_id INTEGER NOT NULL);");
}

// Each call inserts the rows again, so it is meant for a database that does not hold them yet. No
// link to an application is written, which is what lets the invitee answer these through decide.
void ChatGroupInvitationResource::seed(const Json &chatWorld, qint64 nowMs)
{
    if (!chatWorld.is_object())
        return;
    // Invitations of the older kind, each waiting for its invitee's answer.
    for (const Json &item : chatWorld.value("invitations", Json::array()))
        m_context.db.run("INSERT INTO chat_group_invitations (group_id, inviter_id, invitee_id, status, created_at)"
                         " VALUES (?, ?, ?, 'pending', ?)",
            json::integer(item, "group").value_or(0), json::integer(item, "inviter").value_or(0),
            json::integer(item, "invitee").value_or(0),
            nowMs - qint64(item.value("hours_ago", 1.0) * double(kInvitationSeedHourMs)));
}

void ChatGroupInvitationResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/invitations")),
        [this](ApiRequest &request) { return invite(request); }, {RouteAccess::User, true});
    router.add("GET", v1(QStringLiteral("/me/chat-group-invitations")), [this](ApiRequest &request) { return list(request); });
    router.add("POST", v1(QStringLiteral("/chat-group-invitations/:invitation_id/decisions")),
        [this](ApiRequest &request) { return decide(request); }, {RouteAccess::User, true});
    router.add("DELETE", v1(QStringLiteral("/chat-group-invitations/:invitation_id")),
        [this](ApiRequest &request) { return cancel(request); }, {RouteAccess::User, true});
}

// Builds the item from the viewer's side: the inviter sees the invitee as counterpart, and anybody
// else sees the inviter. A group or account that cannot be found gives empty or placeholder text,
// so one such row does not spoil a whole list.
Json ChatGroupInvitationResource::invitationJson(const SqlRow &row, qint64 viewerId) const
{
    const qint64 inviter = row.integer("inviter_id");
    const qint64 invitee = row.integer("invitee_id");
    const std::optional<ChatGroupRecord> group = m_store.group(row.integer("group_id"));
    const std::optional<Account> counterpart = m_context.accounts.byId(viewerId == inviter ? invitee : inviter);
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["chat_group_id"] = row.integer("group_id");
    item["group_name"] = group ? json::utf8(group->name) : std::string();
    item["inviter_user_id"] = inviter;
    item["invitee_user_id"] = invitee;
    item["counterpart_nickname"] = counterpart ? json::utf8(counterpart->nickname) : std::string("CoBo 用户");
    item["counterpart_avatar_url"] = counterpart ? json::utf8(m_context.absoluteUrl(counterpart->avatarPath)) : std::string();
    item["status"] = json::utf8(row.text("status"));
    item["created_at"] = json::utf8(times::iso(row.integer("created_at")));
    // For a reviewed invitation the application decides the status. This has to follow the
    // assignment from the row, because it overwrites it.
    if (const std::optional<SqlRow> application = m_context.db.row(
            "SELECT a.id, a.status FROM chat_group_invitation_applications l"
            " JOIN chat_group_applications a ON a.id = l.application_id WHERE l.invitation_id = ?",
            row.integer("id"))) {
        item["application_id"] = application->integer("id");
        item["status"] = json::utf8(reviewedInvitationStatus(application->text("status")));
    }
    return item;
}

// Gives 0 when the invitation has no application. decide and cancel use this to tell invitations
// under review from those still open to an answer.
qint64 ChatGroupInvitationResource::reviewApplicationOf(qint64 invitationId) const
{
    return m_context.db.scalar(
        0, "SELECT application_id FROM chat_group_invitation_applications WHERE invitation_id = ?", invitationId);
}

// Writes the membership and nothing else: the member limit and the chat hub are left to the
// callers. Somebody who was in the group before returns as a plain member with the old version
// plus one; a newcomer starts at 1.
void ChatGroupInvitationResource::admit(qint64 groupId, qint64 userId, qint64 atMs)
{
    const std::optional<ChatGroupMemberRecord> earlier = m_store.member(groupId, userId);
    m_store.saveMember({groupId, userId, QStringLiteral("member"), QStringLiteral("active"),
        earlier ? earlier->version + 1 : 1, std::nullopt, atMs});
}

// Finds or creates the application, then finds or creates the invitation linked to it, and returns
// the invitation's id. It can make up to four inserts that depend on each other, so it has to run
// inside the caller's transaction. Inviting the same person again during the review returns the
// invitation already linked.
qint64 ChatGroupInvitationResource::inviteIntoReview(qint64 groupId, qint64 inviter, qint64 invitee, qint64 nowMs)
{
    // An invitee already waiting for the review keeps that one application.
    qint64 application = m_context.db.scalar(0,
        "SELECT id FROM chat_group_applications WHERE group_id = ? AND user_id = ? AND status = 'pending'", groupId,
        invitee);
    // The inviter is recorded as the source only for an application made here. One that was
    // already waiting keeps its own source.
    if (application == 0) {
        m_context.db.run("INSERT INTO chat_group_applications (group_id, user_id, message, status, created_at)"
                         " VALUES (?, ?, '', 'pending', ?)",
            groupId, invitee, nowMs);
        application = m_context.db.lastInsertId();
        m_context.db.run("INSERT INTO chat_group_application_sources (application_id, request_source, requested_by)"
                         " VALUES (?, 'member_invite', ?)",
            application, inviter);
    }
    qint64 invitation = m_context.db.scalar(0,
        "SELECT invitation_id FROM chat_group_invitation_applications WHERE application_id = ?", application);
    // A waiting application may have no invitation yet. Then only the invitation and its link are
    // added, and the application stays as it is.
    if (invitation == 0) {
        m_context.db.run("INSERT INTO chat_group_invitations (group_id, inviter_id, invitee_id, status, created_at)"
                         " VALUES (?, ?, ?, 'pending', ?)",
            groupId, inviter, invitee, nowMs);
        invitation = m_context.db.lastInsertId();
        m_context.db.run("INSERT INTO chat_group_invitation_applications (invitation_id, application_id) VALUES (?, ?)",
            invitation, application);
    }
    return invitation;
}

// Returns an invitation that is already accepted, with the invitee admitted in the same step. The
// caller's transaction keeps the two together.
qint64 ChatGroupInvitationResource::inviteDirectly(qint64 groupId, qint64 inviter, qint64 invitee, qint64 nowMs)
{
    // An older invitation still waiting for this invitee's answer is answered by the direct join.
    qint64 invitation = m_context.db.scalar(0,
        "SELECT id FROM chat_group_invitations WHERE group_id = ? AND invitee_id = ? AND status = 'pending'"
        " AND id NOT IN (SELECT invitation_id FROM chat_group_invitation_applications)",
        groupId, invitee);
    if (invitation == 0) {
        m_context.db.run("INSERT INTO chat_group_invitations (group_id, inviter_id, invitee_id, status, created_at)"
                         " VALUES (?, ?, ?, 'pending', ?)",
            groupId, inviter, invitee, nowMs);
        invitation = m_context.db.lastInsertId();
    }
    // Serves both cases: a row inserted just above as pending and an older one being reused both
    // end as accepted with a decision time.
    m_context.db.run(
        "UPDATE chat_group_invitations SET status = 'accepted', decided_at = ? WHERE id = ?", nowMs, invitation);
    admit(groupId, invitee, nowMs);
    return invitation;
}

// Any active member may invite, not only managers. All checks come before the first write, so one
// unsuitable invitee refuses the whole command and nobody is invited.
ApiReply ChatGroupInvitationResource::invite(ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    const qint64 inviter = request.userId();
    if (!m_store.isActiveMember(group->id, inviter))
        throw ApiError::forbidden(QStringLiteral("仅群成员可以邀请好友"));
    const Json &body = request.json();
    // A body that is no object becomes an empty list, and an "invitees" that is no array adds no
    // ids; both end in the refusal of an empty selection below.
    const Json invitees = body.is_object() ? body.value("invitees", Json::array()) : Json::array();
    // Each one is looked up: a list longer than one command may invite is refused before any of it is.
    if (invitees.is_array() && invitees.size() > size_t(kInvitationsPerCommand))
        throw ApiError::badRequest(QStringLiteral("请选择可邀请的用户"));
    QList<qint64> ids;
    if (invitees.is_array())
        for (const Json &invitee : invitees) {
            // A malformed entry becomes id 0 and is refused by the same test as an unknown
            // account.
            const qint64 id = invitee.is_object() ? json::integer(invitee, "user_id").value_or(0) : 0;
            if (id < 1 || !m_context.accounts.byId(id))
                throw ApiError::badRequest(QStringLiteral("邀请的成员无效"));
            // Repeated ids count once, so 5, 5, 7 becomes 5, 7. The room check below relies on
            // this, since it adds the number of ids to the number of members.
            if (!ids.contains(id))
                ids.append(id);
        }
    if (ids.isEmpty() || ids.size() > kInvitationsPerCommand)
        throw ApiError::badRequest(QStringLiteral("请选择可邀请的用户"));
    for (const qint64 id : ids)
        if (m_store.isActiveMember(group->id, id))
            throw ApiError::conflict(40925, QStringLiteral("所选用户已在群内"));
    // The whole batch has to fit: with a limit of 100 and 98 active members, two invitees pass and
    // three are refused. Groups that review new members are held to this too, although nobody
    // joins yet.
    if (m_store.activeMemberCount(group->id) + ids.size() > group->memberLimit)
        throw ApiError::conflict(40921, QStringLiteral("群成员已满"));
    // One time for the whole batch, so its new invitations share the same created_at.
    const qint64 now = times::nowMs();
    // A group that reviews new members turns each invitation into a join application its owner or administrators
    // decide on "群申请"; any other group takes the invitees in at once.
    const bool reviewed = group->joinPolicy == QLatin1String("approval");
    Json items = Json::array();
    // The batch is written as one unit, so a failure on a later invitee does not leave the earlier
    // ones invited.
    m_context.db.transaction([&] {
        for (const qint64 id : ids) {
            const qint64 invitation
                = reviewed ? inviteIntoReview(group->id, inviter, id, now) : inviteDirectly(group->id, inviter, id, now);
            // Read back from the database, because the helpers may have returned an older
            // invitation with its own inviter and time.
            if (const std::optional<SqlRow> row
                = m_context.db.row(QStringLiteral("%1 WHERE id = ?").arg(QLatin1String(kInvitationColumns)).toUtf8().constData(), invitation)) {
                Json item = invitationJson(*row, inviter);
                item["membership_status"] = reviewed ? "pending" : "active";
                items.push_back(std::move(item));
            }
        }
    });
    // Invitees under review are not members yet, so the hub hears only of direct joins, and only
    // after they are stored.
    if (!reviewed && m_context.chat)
        m_context.chat->addGroupMembers(chatIds::imGroupId(group->id), ids);
    Json data = Json::object();
    data["items"] = std::move(items);
    return ApiReply::ok(data);
}

// Lists the caller's own invitations, received or sent, newest first. The direction is required,
// while an empty or missing status means no filter.
ApiReply ChatGroupInvitationResource::list(ApiRequest &request)
{
    const QString direction = request.query(QStringLiteral("direction")).value_or(QString()).trimmed();
    if (direction != QLatin1String("incoming") && direction != QLatin1String("outgoing"))
        throw ApiError::badRequest(QStringLiteral("direction 参数无效"));
    const QString status = request.query(QStringLiteral("status")).value_or(QString()).trimmed();
    if (!status.isEmpty()
        && !QStringList { QStringLiteral("pending"), QStringLiteral("accepted"), QStringLiteral("rejected"),
                QStringLiteral("canceled") }
                .contains(status))
        throw ApiError::badRequest(QStringLiteral("status 参数无效"));
    // The cursor holds a single number, the count of rows to skip, and an empty one means the
    // first page. As it is a position and not an id, invitations that arrive between two requests
    // shift the pages.
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(20, 50);
    // An invitation under review is for the group's managers to decide, not for its invitee to answer.
    const bool incoming = direction == QLatin1String("incoming");
    // Only fixed text is put into the SQL; the user's values are bound to the question marks.
    // Sorting by id as well keeps the order stable for invitations of one batch, which share their
    // created_at.
    const QString sql = QStringLiteral("%1 WHERE %2 = ? AND (? = '' OR status = ?)%3 ORDER BY created_at DESC, id DESC"
                                       " LIMIT ? OFFSET ?")
                            .arg(QLatin1String(kInvitationColumns),
                                incoming ? QStringLiteral("invitee_id") : QStringLiteral("inviter_id"),
                                incoming ? QStringLiteral(" AND id NOT IN (SELECT invitation_id FROM chat_group_invitation_applications)")
                                         : QString());
    // The status is bound twice, once for the test for empty and once for the comparison. One row
    // more than the page holds is requested, 21 for a limit of 20, to show whether another page
    // follows.
    const std::vector<SqlRow> rows
        = m_context.db.rows(sql.toUtf8().constData(), request.userId(), status, status, qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    // Runs over the page's ids and not over all rows, since the rows may include the extra one.
    for (qsizetype i = 0; i < page.ids.size(); ++i)
        items.push_back(invitationJson(rows.at(size_t(i)), request.userId()));
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

// Records the invitee's answer and, on acceptance, makes them a member. Only an invitation without
// a join application can be answered here.
ApiReply ChatGroupInvitationResource::decide(ApiRequest &request)
{
    const qint64 id = request.idParam(QStringLiteral("invitation_id"));
    const QString decision = request.requireText("decision", QStringLiteral("请选择接受或拒绝"));
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("decision 必须为 accept 或 reject"));
    const std::optional<SqlRow> row
        = m_context.db.row(QStringLiteral("%1 WHERE id = ?").arg(QLatin1String(kInvitationColumns)).toUtf8().constData(), id);
    // An unknown invitation, somebody else's and one under review all look the same to the caller.
    if (!row || row->integer("invitee_id") != request.userId() || reviewApplicationOf(id) != 0)
        throw ApiError::notFound(QStringLiteral("群邀请不存在"));
    // An invitation is answered once; a second decision is refused even if it repeats the first.
    if (row->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40926, QStringLiteral("该群邀请已处理"));
    const std::optional<ChatGroupRecord> group = m_store.group(row->integer("group_id"));
    if (!group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    const bool accept = decision == QLatin1String("accept");
    const qint64 userId = request.userId();
    // Room matters only if accepting adds a member. Rejecting works in a full group, and so does
    // accepting for somebody who has joined another way since.
    if (accept && !m_store.isActiveMember(group->id, userId) && m_store.activeMemberCount(group->id) >= group->memberLimit)
        throw ApiError::conflict(40921, QStringLiteral("群成员已满"));
    const qint64 now = times::nowMs();
    // The answer and the membership are stored together, so an accepted invitation does not remain
    // without its member. Someone already in the group is not admitted again, which would reset
    // their role to member and raise their version.
    m_context.db.transaction([&] {
        m_context.db.run("UPDATE chat_group_invitations SET status = ?, decided_at = ? WHERE id = ?",
            accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), now, id);
        if (accept && !m_store.isActiveMember(group->id, userId))
            admit(group->id, userId, now);
    });
    if (accept && m_context.chat)
        m_context.chat->addGroupMembers(chatIds::imGroupId(group->id), {userId});
    Json data = Json::object();
    data["id"] = id;
    data["chat_group_id"] = group->id;
    data["status"] = accept ? "accepted" : "rejected";
    data["membership_status"] = accept ? "active" : "none";
    return ApiReply::ok(data);
}

// Withdraws an open invitation. Only its inviter may do so; for others, the group's managers
// included, it is answered as not found.
ApiReply ChatGroupInvitationResource::cancel(ApiRequest &request)
{
    const qint64 id = request.idParam(QStringLiteral("invitation_id"));
    const std::optional<SqlRow> row
        = m_context.db.row(QStringLiteral("%1 WHERE id = ?").arg(QLatin1String(kInvitationColumns)).toUtf8().constData(), id);
    if (!row || row->integer("inviter_id") != request.userId())
        throw ApiError::notFound(QStringLiteral("群邀请不存在"));
    // Tested before the stored status, so that an inviter whose invitation went into review is
    // told who handles it. The join application is left untouched.
    if (reviewApplicationOf(id) != 0)
        throw ApiError::conflict(40927, QStringLiteral("该邀请已进入入群审核，由群主或群管处理"));
    if (row->text("status") != QLatin1String("pending"))
        throw ApiError::conflict(40926, QStringLiteral("该群邀请已处理"));
    // The row stays and only changes its status, so list can still show it under "canceled".
    m_context.db.run("UPDATE chat_group_invitations SET status = 'canceled', decided_at = ? WHERE id = ?", times::nowMs(), id);
    Json data = Json::object();
    data["id"] = id;
    data["status"] = "canceled";
    return ApiReply::ok(data);
}
