/*
 * Stores each membership order as a ready JSON body keyed by its order id and serves it back to
 * the account that owns it. createSchema makes the table, seed fills it with two orders timed
 * relative to now, and the route parses the stored body and adds the server's time before
 * replying.
 */
#include "api/membership_order_detail_resource.h"

#include "core/json.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

constexpr qint64 kOrderDayMs = 24LL * 3600 * 1000;
constexpr qint64 kSampleMemberId = 10001;

// Amounts are whole hundredths of a yuan, which avoids fractions: 16800 stands for 168.00 CNY and
// 1800 for 18.00 CNY.
Json sampleOrderMoney(qint64 minorUnits)
{
    return Json { { "minor_units", minorUnits }, { "currency", "CNY" } };
}

} // namespace

void MembershipOrderDetailResource::createSchema(Database &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS membership_order_details ("
            " order_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, body TEXT NOT NULL)");
}

void MembershipOrderDetailResource::seed(Database &db, qint64 nowMs)
{
    // The yearly purchase behind the sample member's current membership (started 45 days ago, 365 days).
    const qint64 start = nowMs - 45 * kOrderDayMs;
    // With the start 45 days back and a length of 365 days, the interval ends 320 days after now,
    // so the order reads as active whenever the sample is seeded.
    const Json delivered { { "order_id", "mo-20250301-10001" }, { "product_id", "membership_year" },
        { "channel", "wechat_app" }, { "kind", "paid_purchase" }, { "verification", "verified" },
        { "delivery", "delivered" }, { "refund", "none" }, { "created_at", json::utf8(times::iso(start)) },
        { "source_state", "active" }, { "stage", "delivered" }, { "can_continue", false },
        { "amount", sampleOrderMoney(16800) },
        { "original_interval",
            Json { { "start", json::utf8(times::iso(start)) }, { "end", json::utf8(times::iso(start + 365 * kOrderDayMs)) } } },
        { "source_active", true } };
    // A monthly purchase paid a few minutes ago whose payment is still being verified.
    const Json pending { { "order_id", "mo-20261220-10001" }, { "product_id", "membership_month" },
        { "channel", "apple_iap" }, { "kind", "paid_purchase" }, { "verification", "pending" },
        { "delivery", "not_started" }, { "refund", "none" }, { "created_at", json::utf8(times::iso(nowMs - 6 * 60 * 1000)) },
        { "source_state", "none" }, { "stage", "verifying" }, { "can_continue", false }, { "amount", sampleOrderMoney(1800) } };
    // The order id is taken from the body for the key column, so the two cannot differ. The owner
    // is kept in the user_id column alone and does not appear in the reply.
    for (const Json &order : { delivered, pending }) {
        db.run("INSERT INTO membership_order_details (order_id, user_id, body) VALUES (?, ?, ?)",
            json::string(order, "order_id").value_or(QString()), kSampleMemberId, QString::fromStdString(order.dump()));
    }
}

void MembershipOrderDetailResource::registerRoutes(ServerContext &context)
{
    // The lambda copies this pointer, so the database has to live as long as the router.
    Database *db = &context.db;
    context.router.addBoth("GET", QStringLiteral("/me/payment-orders/:order_id"), [db](ApiRequest &request) {
        // Matching the owner in the query gives another account's order the same 404 as an unknown
        // id, so the reply does not reveal that the order exists.
        const std::optional<SqlRow> row = db->row("SELECT body FROM membership_order_details WHERE order_id = ? AND user_id = ?",
            request.param(QStringLiteral("order_id")), request.userId());
        if (!row)
            throw ApiError::notFound(QStringLiteral("订单不存在"));
        // A stored body that does not parse is answered as a missing order. The server time is set
        // on the parsed copy and is not saved, so each reply carries a fresh one.
        std::optional<Json> order = json::parse(row->text("body").toUtf8());
        if (!order)
            throw ApiError::notFound(QStringLiteral("订单不存在"));
        (*order)["server_time"] = json::utf8(times::nowIso());
        return ApiReply::ok(*order);
    });
}
