/*
 * Stores which users manage which creators and lists these delegations from both sides. A creator
 * sees the managers, a manager sees the invitations; both lists read the same table, differ only
 * in the column matched with the signed-in user, and pass through the same JSON builder. Seeding
 * supplies the rows.
 */
#include "api/creator_manager_resource.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// Widened to 64 bits before multiplying, so multiples stay 64-bit too: 7 days are 604,800,000 ms.
constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;

// Looks up both accounts for each row. A missing account leaves its name null and keeps the
// delegation in the list; the avatar is also null when the path is empty.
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

// Sends the manager limit along with the items, so the client need not hold its own copy of the
// number.
Json dashboard(const ServerContext &context, std::vector<SqlRow> rows)
{
    Json items = Json::array();
    for (const SqlRow &row : rows)
        items.push_back(delegationJson(context, row));
    return Json{{"items", std::move(items)}, {"max_managers", CreatorManagerResource::kMaxManagers}};
}

// Looks the account up again, because a request can carry the id of an account that no longer
// exists; that case ends as unauthorized instead of an empty list.
qint64 signedInId(const ServerContext &context, const ApiRequest &request)
{
    if (!context.accounts.byId(request.userId()))
        throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
    return request.userId();
}

} // namespace

// The table does not enforce one row per creator and manager; only id is unique.
void CreatorManagerResource::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS creator_managers (id INTEGER PRIMARY KEY, creator_id INTEGER NOT NULL,"
                    " manager_user_id INTEGER NOT NULL, status TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1,"
                    " expires_at INTEGER);");
}

// A row with an existing id is replaced and its version returns to 1, so seeding twice does not
// duplicate delegations. Entries without an id all use 0 and replace one another.
void CreatorManagerResource::seed(ServerContext &context, const Json &delegations)
{
    if (!delegations.is_array())
        return;
    for (const Json &delegation : delegations) {
        // A missing status counts as pending and therefore also gets an expiry; any other status
        // is stored without one.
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

// The handlers keep a reference to context, which must outlive the router's use of them.
void CreatorManagerResource::registerRoutes(ServerContext &context)
{
    // Rows of any status other than pending or active stay in the table but are not listed. The
    // filter does not look at expires_at, which is only reported.
    context.router.add("GET", v1(QStringLiteral("/me/creator-managers")), [&context](ApiRequest &request) {
        const qint64 me = signedInId(context, request);
        return ApiReply::ok(dashboard(context,
            context.db.rows("SELECT * FROM creator_managers WHERE creator_id = ? AND status IN ('pending', 'active')"
                            " ORDER BY id",
                me)));
    });
    // The same query seen from the manager's side; active delegations are included along with open
    // invitations.
    context.router.add("GET", v1(QStringLiteral("/me/creator-manager-invitations")), [&context](ApiRequest &request) {
        const qint64 me = signedInId(context, request);
        return ApiReply::ok(dashboard(context,
            context.db.rows("SELECT * FROM creator_managers WHERE manager_user_id = ?"
                            " AND status IN ('pending', 'active') ORDER BY id",
                me)));
    });
}
