/*
 * Lets a group's owner change roles or hand the group over, and lets people join with an invite
 * code. A role change is first stored as a row with a status; carryOut then applies it and marks
 * the row completed or void. submitChange does this at once when no fault is armed, while
 * showChange and retryChange pick up changes that were held back. The rows live in the database,
 * but the count of reads a pending change still waits is kept only in memory. Invite codes take a
 * separate path that ends in a saved member and a counted use. The chat hub, which may be absent,
 * is told after the database has been written.
 */
#include "api/chat_group/chat_group_governance_resource.h"

#include "api/chat_group/chat_group_store.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/fault_plan.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

// Seven days, inclusive: an expires_in_seconds of 604800 is accepted and 604801 is refused.
constexpr qint64 kInviteCodeLifetimeMaxSeconds = 7LL * 24 * 3600;
constexpr qint64 kInviteCodeUsesMax = 500;
// Compared with QString::size after trimming, which counts UTF-16 units, so an emoji outside the
// basic plane counts as two.
constexpr int kRedemptionMessageMax = 100;

// A missing group and one that is not active get the same answer, so callers can use the record
// without testing it again. The caller's role is not looked at here; each handler has to do that
// itself.
ChatGroupRecord governedGroup(ChatGroupStore &store, ApiRequest &request)
{
    const std::optional<ChatGroupRecord> group = store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    return *group;
}

// Needs a row with all columns of chat_group_changes, which is why the callers select *. The
// change id goes out as a string while the group and user ids go out as numbers, and clients see
// that difference.
Json changeJson(const SqlRow &row)
{
    Json change = Json::object();
    change["id"] = QString::number(row.integer("id")).toStdString();
    change["chat_group_id"] = row.integer("group_id");
    change["target_user_id"] = row.integer("target_user_id");
    change["action"] = json::utf8(row.text("action"));
    change["status"] = json::utf8(row.text("status"));
    change["created_at"] = json::utf8(times::iso(row.integer("created_at")));
    return change;
}

} // namespace

ChatGroupGovernanceResource::ChatGroupGovernanceResource(ServerContext &context, ChatGroupStore &store)
    : m_context(context)
    , m_store(store)
{
}

// Running this again leaves existing tables as they are, so a column added to the text here does
// not reach a database that already has the table. The default of 0 for uses matters:
// createInviteCode does not name that column.
void ChatGroupGovernanceResource::createSchema()
{
    m_context.db.exec(
        "CREATE TABLE IF NOT EXISTS chat_group_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER NOT NULL,"
        " actor_id INTEGER NOT NULL, target_user_id INTEGER NOT NULL, action TEXT NOT NULL, status TEXT NOT NULL,"
        " created_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS chat_group_invite_codes (code TEXT PRIMARY KEY, group_id INTEGER NOT NULL,"
        " creator_id INTEGER NOT NULL, expires_at INTEGER NOT NULL, max_uses INTEGER NOT NULL,"
        " uses INTEGER NOT NULL DEFAULT 0);");
}

void ChatGroupGovernanceResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/management-changes")),
        [this](ApiRequest &request) { return submitChange(request); }, {RouteAccess::User, true});
    // The word "pending" also fits the :change_id pattern of the next route, so the fixed path is
    // registered ahead of it.
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/management-changes/pending")),
        [this](ApiRequest &request) { return pendingChange(request); });
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/management-changes/:change_id")),
        [this](ApiRequest &request) { return showChange(request); });
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/management-changes/:change_id/retry")),
        [this](ApiRequest &request) { return retryChange(request); });
    // The invite code paths are spelled with underscores and the management paths with hyphens;
    // both spellings are what clients call.
    router.add("POST", v1(QStringLiteral("/chat_groups/:chat_group_id/invite_codes")),
        [this](ApiRequest &request) { return createInviteCode(request); }, {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/chat_group_invite_codes/redemptions")),
        [this](ApiRequest &request) { return redeemInviteCode(request); }, {RouteAccess::User, true});
}

// Checks the request, stores the change and, with no fault armed, carries it out before answering.
// A plain request is stored as "carrying_out" and normally answered as "completed", because the
// reply is built from the row as it stands at the end.
ApiReply ChatGroupGovernanceResource::submitChange(ApiRequest &request)
{
    const ChatGroupRecord group = governedGroup(m_store, request);
    const qint64 targetId = request.requireInteger("target_user_id", QStringLiteral("请选择群成员"));
    const qint64 memberVersion = request.requireInteger("member_version", QStringLiteral("成员信息已更新，请刷新后重试"));
    const QString action = request.requireText("action");
    // The action doubles as a role: carryOut writes "admin" or "member" straight into the target's
    // record, so a new action added here needs its own branch there.
    if (action != QLatin1String("transfer") && action != QLatin1String("admin") && action != QLatin1String("member"))
        throw ApiError::badRequest(QStringLiteral("action 必须为 transfer、admin 或 member"));
    // Administrators are refused too; they may only look at changes through pendingChange.
    const std::optional<ChatGroupMemberRecord> actor = m_store.member(group.id, request.userId());
    if (!actor || actor->status != QLatin1String("active") || actor->role != QLatin1String("owner"))
        throw ApiError::forbidden(QStringLiteral("只有群主可以调整管理员或转让群主"));
    // The owner cannot be the target. Without that test an owner could choose "member" for
    // themselves and leave the group with no owner.
    const std::optional<ChatGroupMemberRecord> target = m_store.member(group.id, targetId);
    if (!target || target->status != QLatin1String("active") || targetId == request.userId())
        throw ApiError::notFound(QStringLiteral("该成员不在群内"));
    // The client sends the version it last saw. If it read version 4 and another change has since
    // raised the member to 5, the request is refused instead of acting on outdated information.
    if (target->version != memberVersion)
        throw ApiError::stale(QStringLiteral("成员信息已更新，请刷新后重试"));
    // An armed fault keeps the change from being carried out at once: "pending:N" for N reads, "needs_attention"
    // until it is retried.
    const std::optional<QString> fault
        = m_context.faults ? m_context.faults->take(QStringLiteral("chat-groups.management-change")) : std::nullopt;
    const bool needsAttention = fault == QStringLiteral("needs_attention");
    // The prefix "pending:" is eight characters long, so "pending:3" gives 3. Text that is no
    // number gives 0, and a negative number is raised to 0.
    const int pendingReads = fault && fault->startsWith(QLatin1String("pending:")) ? qMax(0, fault->mid(8).toInt()) : 0;
    const QString status = needsAttention ? QStringLiteral("needs_attention")
        : pendingReads > 0                ? QStringLiteral("pending")
                                          : QStringLiteral("carrying_out");
    qint64 changeId = 0;
    m_context.db.transaction([&] {
        m_context.db.run("INSERT INTO chat_group_changes (group_id, actor_id, target_user_id, action, status, created_at)"
                         " VALUES (?, ?, ?, ?, ?, ?)",
            group.id, request.userId(), targetId, action, status, times::nowMs());
        // Read right after the insert, before another insert on the connection can replace the
        // value.
        changeId = m_context.db.lastInsertId();
    });
    // Only positive counts are kept, as showChange takes a missing entry for 0.
    if (pendingReads > 0)
        m_pendingReads.insert(changeId, pendingReads);
    if (!fault)
        carryOut(changeId);
    // The row is read again because carryOut may have changed its status since the insert.
    return ApiReply::ok(changeJson(*m_context.db.row("SELECT * FROM chat_group_changes WHERE id = ?", changeId)));
}

// Works from the stored row and the records as they are now, not from what submitChange saw, since
// a held back change can run much later.
void ChatGroupGovernanceResource::carryOut(qint64 changeId)
{
    const std::optional<SqlRow> stored = m_context.db.row("SELECT * FROM chat_group_changes WHERE id = ?", changeId);
    if (!stored)
        return;
    const SqlRow &change = *stored;
    const qint64 actorId = change.integer("actor_id");
    const qint64 targetId = change.integer("target_user_id");
    const QString action = change.text("action");
    std::optional<ChatGroupRecord> group = m_store.group(change.integer("group_id"));
    const std::optional<ChatGroupMemberRecord> actor = group ? m_store.member(group->id, actorId) : std::nullopt;
    std::optional<ChatGroupMemberRecord> target = group ? m_store.member(group->id, targetId) : std::nullopt;
    // Dropped before the outcome is known, so neither a completed nor a void change leaves a count
    // behind.
    m_pendingReads.remove(changeId);
    // Repeats the membership and ownership rules of submitChange. If an owner has two held back
    // transfers and the first goes through, the second finds its actor no longer "owner" and
    // becomes void.
    const bool allowed = group && group->status == QLatin1String("active") && actor
        && actor->status == QLatin1String("active") && actor->role == QLatin1String("owner") && target
        && target->status == QLatin1String("active");
    if (!allowed) {
        m_context.db.run("UPDATE chat_group_changes SET status = 'void' WHERE id = ?", changeId);
        return;
    }
    // Both member records, the group and the change's status belong together: a transfer written
    // in part could leave two owners, or a change that looks unfinished after it took effect.
    m_context.db.transaction([&] {
        target->version += 1;
        if (action == QLatin1String("transfer")) {
            // The former owner becomes a plain member, not an administrator. With the owner at
            // version 3 and the target at 5, a transfer leaves a member at version 4 and an owner
            // at version 6.
            ChatGroupMemberRecord former = *actor;
            former.role = QStringLiteral("member");
            former.version += 1;
            m_store.saveMember(former);
            target->role = QStringLiteral("owner");
            // Ownership is held in two places, the group's ownerId and the member's role, and both
            // have to move together.
            group->ownerId = targetId;
            group->version += 1;
            m_store.saveGroup(*group);
        } else {
            target->role = action;
        }
        m_store.saveMember(*target);
        m_context.db.run("UPDATE chat_group_changes SET status = 'completed' WHERE id = ?", changeId);
    });
    // The hub is called after the transaction, so it hears only of changes already written. For a
    // role change the last argument is true for "admin" and false for "member".
    if (m_context.chat) {
        const QString imGroup = chatIds::imGroupId(group->id);
        if (action == QLatin1String("transfer"))
            m_context.chat->transferGroupOwner(imGroup, actorId, targetId);
        else
            m_context.chat->setGroupAdministrator(imGroup, actorId, targetId, action == QLatin1String("admin"));
    }
}

// Open to administrators as well as the owner. Looking here does not use up a pending change's
// reads; only showChange counts them down.
ApiReply ChatGroupGovernanceResource::pendingChange(ApiRequest &request)
{
    const ChatGroupRecord group = governedGroup(m_store, request);
    if (!m_store.manages(group.id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以查看"));
    const std::optional<SqlRow> change = m_context.db.row(
        "SELECT * FROM chat_group_changes WHERE group_id = ? AND status IN ('pending', 'needs_attention')"
        " ORDER BY id DESC LIMIT 1",
        group.id);
    if (change)
        return ApiReply::ok(changeJson(*change));
    // Having nothing pending is a normal answer, not an error: a null id with the status "idle".
    Json data = Json::object();
    data["id"] = nullptr;
    data["status"] = "idle";
    return ApiReply::ok(data);
}

// A read that can write: it may carry out the change it was asked to show. A change of another
// group or by another actor is answered as not found, just like an unknown id.
ApiReply ChatGroupGovernanceResource::showChange(ApiRequest &request)
{
    const ChatGroupRecord group = governedGroup(m_store, request);
    const qint64 changeId = request.idParam(QStringLiteral("change_id"));
    const std::optional<SqlRow> change = m_context.db.row(
        "SELECT * FROM chat_group_changes WHERE id = ? AND group_id = ? AND actor_id = ?", changeId, group.id,
        request.userId());
    if (!change)
        throw ApiError::notFound(QStringLiteral("该管理操作不存在"));
    // A pending change is carried out once it has been found pending as often as it was to be (a change left
    // pending by an earlier run of the server, whose count is gone, is carried out at its next read).
    if (change->text("status") == QLatin1String("pending")) {
        // With a count of 2, the first two reads lower it to 1 and 0 and still answer "pending";
        // the third finds 0 and carries the change out.
        const int left = m_pendingReads.value(changeId, 0);
        if (left > 0)
            m_pendingReads.insert(changeId, left - 1);
        else
            carryOut(changeId);
    }
    return ApiReply::ok(changeJson(*m_context.db.row("SELECT * FROM chat_group_changes WHERE id = ?", changeId)));
}

// Only a change in "needs_attention" is carried out. In any other status the stored row is simply
// returned, so repeating a retry does not apply the change twice.
ApiReply ChatGroupGovernanceResource::retryChange(ApiRequest &request)
{
    const ChatGroupRecord group = governedGroup(m_store, request);
    const qint64 changeId = request.idParam(QStringLiteral("change_id"));
    const std::optional<SqlRow> change = m_context.db.row(
        "SELECT * FROM chat_group_changes WHERE id = ? AND group_id = ? AND actor_id = ?", changeId, group.id,
        request.userId());
    if (!change)
        throw ApiError::notFound(QStringLiteral("该管理操作不存在"));
    if (change->text("status") == QLatin1String("needs_attention"))
        carryOut(changeId);
    return ApiReply::ok(changeJson(*m_context.db.row("SELECT * FROM chat_group_changes WHERE id = ?", changeId)));
}

ApiReply ChatGroupGovernanceResource::createInviteCode(ApiRequest &request)
{
    const ChatGroupRecord group = governedGroup(m_store, request);
    // Left out values mean one day and 100 uses.
    const qint64 lifetime = request.optionalInteger("expires_in_seconds").value_or(86400);
    const qint64 uses = request.optionalInteger("max_uses").value_or(100);
    // The upper bound also keeps the conversion to milliseconds small: at most 604800 * 1000 is
    // added to the current time.
    if (lifetime <= 0 || lifetime > kInviteCodeLifetimeMaxSeconds || uses <= 0 || uses > kInviteCodeUsesMax)
        throw ApiError::badRequest(QStringLiteral("邀请码的有效期或次数无效"));
    if (!m_store.manages(group.id, request.userId()))
        throw ApiError::forbidden(QStringLiteral("只有群主或管理员可以生成邀请码"));
    const QString code = secrets::randomDigits(8);
    const qint64 expiresAt = times::nowMs() + lifetime * 1000;
    m_context.db.run("INSERT OR REPLACE INTO chat_group_invite_codes (code, group_id, creator_id, expires_at, max_uses)"
                     " VALUES (?, ?, ?, ?, ?)",
        code, group.id, request.userId(), expiresAt, uses);
    Json data = Json::object();
    data["chat_group_id"] = group.id;
    data["invite_code"] = json::utf8(code);
    data["expires_at"] = json::utf8(times::iso(expiresAt));
    data["code_delivery"] = "initial";
    return ApiReply::ok(data);
}

// Admits the caller at once if the code still works and the group has room. The checks run from
// the code to the group to the caller, so a member who enters an expired code is told about the
// code, not about the membership.
ApiReply ChatGroupGovernanceResource::redeemInviteCode(ApiRequest &request)
{
    const QString code = request.requireText("invite_code", QStringLiteral("请输入邀请码"));
    const QString message = request.optionalText("application_message").value_or(QString()).trimmed();
    if (message.size() > kRedemptionMessageMax)
        throw ApiError::badRequest(QStringLiteral("申请说明最多 100 字"));
    const std::optional<SqlRow> row
        = m_context.db.row("SELECT group_id, expires_at, max_uses, uses FROM chat_group_invite_codes WHERE code = ?", code);
    const std::optional<ChatGroupRecord> group = row ? m_store.group(row->integer("group_id")) : std::nullopt;
    if (!row || !group || group->status != QLatin1String("active"))
        throw ApiError::notFound(QStringLiteral("邀请码无效"));
    // A code is spent from the very millisecond it expires. With max_uses 1, the first redemption
    // sees 0 uses and passes, the second sees 1 and is refused.
    if (row->integer("expires_at") <= times::nowMs() || row->integer("uses") >= row->integer("max_uses"))
        throw ApiError::conflict(40932, QStringLiteral("邀请码已失效"));
    Json data = Json::object();
    data["chat_group_id"] = group->id;
    // Somebody already in the group gets a normal answer and uses nothing up. This comes before
    // the limit check, so a full group does not turn its own members away.
    if (m_store.isActiveMember(group->id, request.userId())) {
        data["membership_status"] = "active";
        return ApiReply::ok(data);
    }
    if (m_store.activeMemberCount(group->id) >= group->memberLimit)
        throw ApiError::conflict(40921, QStringLiteral("群成员已满"));
    // A code from a manager is the manager's invitation: it admits without a further approval.
    const qint64 now = times::nowMs();
    // The membership and the counted use are written together. A person with an earlier record
    // returns as a plain member whatever role they had, and the version goes on from the old one,
    // say from 4 to 5, so that versions read earlier become stale.
    m_context.db.transaction([&] {
        const std::optional<ChatGroupMemberRecord> earlier = m_store.member(group->id, request.userId());
        m_store.saveMember({group->id, request.userId(), QStringLiteral("member"), QStringLiteral("active"),
            earlier ? earlier->version + 1 : 1, std::nullopt, now});
        m_context.db.run("UPDATE chat_group_invite_codes SET uses = uses + 1 WHERE code = ?", code);
    });
    if (m_context.chat)
        m_context.chat->addGroupMembers(chatIds::imGroupId(group->id), {request.userId()});
    data["membership_status"] = "active";
    return ApiReply::ok(data);
}
