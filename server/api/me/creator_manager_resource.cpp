/*
 * Keeps the delegations by which a creator lets friends act as managers, and moves them between
 * states. An invitation starts pending; the invitee makes it active or declined, the creator can
 * revoke it while pending or active, and an active manager can exit. The later moves share
 * changeDelegation, which differs per route by the side that may act, the states it may start from
 * and the resulting state. Each write records its idempotency key in the transaction that makes
 * the change, and looks the key up before testing the state, so a repeated request finds its
 * earlier result.
 */
#include "api/me/creator_manager_resource.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

#include <functional>

namespace {

// Invitations use seven of these: 7 * 86,400,000 = 604,800,000 ms added to the current time.
constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;

// Names and avatar are looked up in the accounts at each call, so they follow later profile
// changes. If an account is gone, its id is still given and its name is null.
Json delegationJson(const ServerContext &context, const SqlRow &row)
{
    const qint64 creatorId = row.integer("creator_id");
    const qint64 managerId = row.integer("manager_user_id");
    const std::optional<Account> creator = context.accounts.byId(creatorId);
    const std::optional<Account> manager = context.accounts.byId(managerId);
    Json item = Json::object();
    item["id"] = row.integer("id");
    item["creator_id"] = creatorId;
    item["creator_name"] = creator ? Json(json::utf8(creator->nickname)) : Json(nullptr);
    item["manager_user_id"] = managerId;
    item["manager_nickname"] = manager ? Json(json::utf8(manager->nickname)) : Json(nullptr);
    item["manager_avatar_url"] = manager && !manager->avatarPath.isEmpty()
        ? Json(json::utf8(context.absoluteUrl(manager->avatarPath)))
        : Json(nullptr);
    item["status"] = json::utf8(row.text("status"));
    item["version"] = row.integer("version");
    item["expires_at"] = row.isNull("expires_at") ? Json(nullptr) : Json(json::utf8(times::iso(row.integer("expires_at"))));
    return item;
}

// Leaves filtering and order to the caller's query. Both lists carry the same limit, although it
// applies to a creator's managers and not to the creators one user manages.
Json dashboard(const ServerContext &context, std::vector<SqlRow> rows)
{
    Json items = Json::array();
    for (const SqlRow &row : rows)
        items.push_back(delegationJson(context, row));
    return Json{{"items", std::move(items)}, {"max_managers", CreatorManagerResource::kMaxManagers}};
}

// The request's user id may have no account behind it, so the account is looked up and a missing
// one answered with 401.
qint64 signedInId(const ServerContext &context, const ApiRequest &request)
{
    if (!context.accounts.byId(request.userId()))
        throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
    return request.userId();
}

bool isActiveCreator(const ServerContext &context, qint64 userId)
{
    const std::optional<Account> account = context.accounts.byId(userId);
    // The creator status lives in the account's extra document. A missing "creator" object or
    // status gives an empty string, which counts as not active.
    return account && account->extra.value("creator", Json::object()).value("status", std::string()) == "active";
}

// Tests the account first, so a lost session is answered with 401 and an ordinary user with 403.
qint64 activeCreatorId(const ServerContext &context, const ApiRequest &request)
{
    const qint64 me = signedInId(context, request);
    if (!isActiveCreator(context, me))
        throw ApiError(403, 40303, QStringLiteral("仅认证创作者可以设置管理员"));
    return me;
}

// Accepts keys of 1 to 128 characters; an overlong key gets the same error as a missing one.
QString requireKey(const ApiRequest &request)
{
    const QString key = request.idempotencyKey();
    if (key.isEmpty() || key.size() > 128)
        throw ApiError::badRequest(QStringLiteral("缺少 Idempotency-Key"));
    return key;
}

// The delegation a key already changed, when this user sent the key before.
std::optional<qint64> replayed(ServerContext &context, qint64 userId, const QString &key)
{
    // Keys are kept per user, not per route or delegation. A client therefore needs a fresh key
    // for each new action: a reused one answers with the delegation it first changed and does
    // nothing else.
    const qint64 id = context.db.scalar(0, "SELECT delegation_id FROM creator_manager_requests WHERE user_id = ?"
                                           " AND request_key = ?",
        userId, key);
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

// Call it inside the transaction that makes the change. Recorded separately, a failure in between
// could leave a change without its key, and the repeat would be run as a new request.
void remember(ServerContext &context, qint64 userId, const QString &key, qint64 delegationId)
{
    context.db.run("INSERT OR REPLACE INTO creator_manager_requests (user_id, request_key, delegation_id)"
                   " VALUES (?, ?, ?)",
        userId, key, delegationId);
}

SqlRow delegationRow(ServerContext &context, qint64 id)
{
    const std::optional<SqlRow> row = context.db.row("SELECT * FROM creator_managers WHERE id = ?", id);
    if (!row)
        throw ApiError::notFound(QStringLiteral("邀请不存在或已失效"));
    return *row;
}

// A write on one delegation by the side column names ("creator_id" or "manager_user_id"): the key's first
// answer is replayed, a foreign delegation is not found, a stale version or a status outside allowed refused.
ApiReply changeDelegation(ServerContext &context, ApiRequest &request, const char *side,
    const QStringList &allowed, const std::function<QString(const SqlRow &)> &nextStatus)
{
    const qint64 me = signedInId(context, request);
    const QString key = requireKey(request);
    // The replay has to come before the version and status tests. Accepting at version 1 moves the
    // row to version 2 and active, so a repeat still naming version 1 would otherwise be refused
    // as stale, though its change was made.
    if (const std::optional<qint64> done = replayed(context, me, key))
        return ApiReply::ok(delegationJson(context, delegationRow(context, *done)));
    const std::optional<qint64> expected = request.ifMatchVersion();
    if (!expected)
        throw ApiError(428, 42801, QStringLiteral("缺少 If-Match"));
    const SqlRow row = delegationRow(context, request.idParam(QStringLiteral("id")));
    // Answered just like an id that does not exist, so a user cannot learn which delegations
    // others have. The column name in side comes from literals in the routes below, not from the
    // request.
    if (row.integer(side) != me)
        throw ApiError::notFound(QStringLiteral("邀请不存在或已失效"));
    if (row.integer("version") != *expected)
        throw ApiError::stale(QStringLiteral("管理关系已变化，请刷新后重试"));
    // The version is compared first, so a client whose copy is outdated is told to refresh; this
    // conflict is left for a current copy in a state that does not permit the action.
    if (!allowed.contains(row.text("status")))
        throw ApiError::conflict(40905, QStringLiteral("当前状态不能执行此操作"));
    const QString status = nextStatus(row);
    const qint64 id = row.integer("id");
    context.db.transaction([&] {
        // The expiry belongs to the pending state and is cleared on leaving it. The states passed
        // by the routes below are active, declined, revoked and exited, so each of them ends with
        // a null expiry.
        context.db.run("UPDATE creator_managers SET status = ?, version = version + 1, expires_at = CASE WHEN ? ="
                       " 'pending' THEN expires_at ELSE NULL END WHERE id = ?",
            status, status, id);
        remember(context, me, key, id);
    });
    return ApiReply::ok(delegationJson(context, delegationRow(context, id)));
}

} // namespace

// The primary key on user and request key is what lets remember replace and replayed find at most
// one delegation per key.
void CreatorManagerResource::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS creator_managers (id INTEGER PRIMARY KEY, creator_id INTEGER NOT NULL,"
                    " manager_user_id INTEGER NOT NULL, status TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1,"
                    " expires_at INTEGER);"
                    "CREATE TABLE IF NOT EXISTS creator_manager_requests (user_id INTEGER NOT NULL,"
                    " request_key TEXT NOT NULL, delegation_id INTEGER NOT NULL, PRIMARY KEY (user_id, request_key));");
}

// Rows are replaced by id, so seeding again puts a delegation back to its seeded state at version
// 1. Anything but an array is ignored.
void CreatorManagerResource::seed(ServerContext &context, const Json &delegations)
{
    if (!delegations.is_array())
        return;
    for (const Json &delegation : delegations) {
        const QString status = json::string(delegation, "status").value_or(QStringLiteral("pending"));
        // A pending invitation runs out a week after the world is made.
        const std::optional<qint64> expires
            = status == QStringLiteral("pending") ? std::optional<qint64>(times::nowMs() + 7 * kDayMs) : std::nullopt;
        context.db.run("INSERT OR REPLACE INTO creator_managers (id, creator_id, manager_user_id, status, version,"
                       " expires_at) VALUES (?, ?, ?, ?, 1, ?)",
            json::integer(delegation, "id").value_or(0), json::integer(delegation, "creator").value_or(0),
            json::integer(delegation, "manager").value_or(0), status, expires);
    }
}

void CreatorManagerResource::registerRoutes(ServerContext &context)
{
    // Ended delegations stay in the table but are left out of both lists; pending and active ones
    // are the same set that the limit counts.
    context.router.add("GET", v1(QStringLiteral("/me/creator-managers")), [&context](ApiRequest &request) {
        const qint64 me = activeCreatorId(context, request);
        return ApiReply::ok(dashboard(context,
            context.db.rows("SELECT * FROM creator_managers WHERE creator_id = ? AND status IN ('pending', 'active')"
                            " ORDER BY id",
                me)));
    });
    context.router.add("GET", v1(QStringLiteral("/me/creator-manager-invitations")), [&context](ApiRequest &request) {
        const qint64 me = signedInId(context, request);
        return ApiReply::ok(dashboard(context,
            context.db.rows("SELECT * FROM creator_managers WHERE manager_user_id = ?"
                            " AND status IN ('pending', 'active') ORDER BY id",
                me)));
    });
    context.router.add("POST", v1(QStringLiteral("/me/creator-manager-invitations")), [&context](ApiRequest &request) {
        const qint64 me = activeCreatorId(context, request);
        const QString key = requireKey(request);
        if (const std::optional<qint64> done = replayed(context, me, key))
            return ApiReply::ok(delegationJson(context, delegationRow(context, *done)));
        const qint64 managerId = request.requireInteger("manager_user_id", QStringLiteral("请选择要邀请的好友"));
        // The friendship is looked up from the inviter's side. Inviting oneself, an unknown
        // account and a user who is no friend all get the same answer.
        if (managerId == me || !context.accounts.byId(managerId)
            || context.db.scalar(0, "SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?", me, managerId) != 1)
            throw ApiError::unprocessable(42231, QStringLiteral("只能邀请你的好友成为管理员"));
        // Declined, revoked and exited rows do not count, so the same friend can be invited again;
        // that makes a new row and leaves the old one as it ended.
        if (context.db.scalar(0, "SELECT 1 FROM creator_managers WHERE creator_id = ? AND manager_user_id = ?"
                                 " AND status IN ('pending', 'active')",
                me, managerId)
            == 1)
            throw ApiError::conflict(40931, QStringLiteral("已邀请该好友或对方已是管理员"));
        // Pending invitations take a place too: with two active managers and one open invitation
        // the limit of 3 is reached and a fourth is refused. Otherwise more invitations could be
        // accepted than there are places.
        if (context.db.scalar(0, "SELECT COUNT(*) FROM creator_managers WHERE creator_id = ?"
                                 " AND status IN ('pending', 'active')",
                me)
            >= kMaxManagers)
            throw ApiError::unprocessable(42232, QStringLiteral("管理员名额已满"));
        qint64 id = 0;
        context.db.transaction([&] {
            context.db.run("INSERT INTO creator_managers (creator_id, manager_user_id, status, version, expires_at)"
                           " VALUES (?, ?, 'pending', 1, ?)",
                me, managerId, times::nowMs() + 7 * kDayMs);
            // Read the id before remember runs, because that inserts a row of its own and would
            // change the last insert id.
            id = context.db.lastInsertId();
            remember(context, me, key, id);
        });
        return ApiReply::ok(delegationJson(context, delegationRow(context, id)));
    });
    context.router.add("POST", v1(QStringLiteral("/me/creator-manager-invitations/:id/decisions")),
        [&context](ApiRequest &request) {
            // The decision is read before the key is looked up, so a repeated request has to carry
            // a valid decision as well.
            const QString decision = request.requireText("decision");
            if (decision != QLatin1String("accept") && decision != QLatin1String("decline"))
                throw ApiError::badRequest(QStringLiteral("decision 无效"));
            return changeDelegation(context, request, "manager_user_id", { QStringLiteral("pending") },
                [decision](const SqlRow &) {
                    return decision == QLatin1String("accept") ? QStringLiteral("active") : QStringLiteral("declined");
                });
        });
    // Covers both withdrawing an open invitation and ending an active delegation. It asks for the
    // creator's side of the row but not for an active creator status, so a creator who has lost
    // that status can still revoke.
    context.router.add("DELETE", v1(QStringLiteral("/me/creator-managers/:id")), [&context](ApiRequest &request) {
        return changeDelegation(context, request, "creator_id", { QStringLiteral("pending"), QStringLiteral("active") },
            [](const SqlRow &) { return QStringLiteral("revoked"); });
    });
    // Applies to active delegations alone; an invitee turns down a pending one through the
    // decisions route.
    context.router.add("DELETE", v1(QStringLiteral("/me/managed-creators/:id")), [&context](ApiRequest &request) {
        return changeDelegation(context, request, "manager_user_id", { QStringLiteral("active") },
            [](const SqlRow &) { return QStringLiteral("exited"); });
    });
}
