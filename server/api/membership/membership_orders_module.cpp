/*
 * Answers an account's payment orders from a sample document held in memory. createSchema loads
 * the document into m_world and links its orders into the context's ownership check;
 * registerRoutes then gives the handlers a pointer to the same member, so the module has to
 * outlive the router and that check. A list request passes through the parameter checks, ordersOf,
 * ordersInFilter and the page cut before ordersAnswer shapes what is left, while a single-order
 * request searches ordersOf directly.
 */
#include "api/membership/membership_orders_module.h"

#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <algorithm>

namespace {

constexpr qint64 kOrdersDayMs = 24LL * 3600 * 1000;
constexpr qint64 kOrdersPageLimit = 50;

// Gives JSON null when the key holds no integer, so an order without a refund amount is not shown
// as a refund of zero. The minor units are passed on unscaled.
Json ordersMoney(const Json &source, const char *key, const Json &currency)
{
    const std::optional<qint64> minor = json::integer(source, key);
    if (!minor)
        return nullptr;
    return Json { { "minor_units", *minor }, { "currency", currency } };
}

// One order as the client decodes it, read at nowMs: its times are placed before the moment the world was seeded,
// so every read of it shows the same.
Json ordersAnswer(const Json &source, qint64 seededAtMs, qint64 nowMs)
{
    const double daysAgo = source.value("created_days_ago", 0.0);
    // Fractions of a day count: 0.5 places the creation 43,200,000 ms before the seeding. The
    // product is cut to whole milliseconds.
    const qint64 createdMs = seededAtMs - qint64(daysAgo * double(kOrdersDayMs));
    const Json currency = source.value("currency", std::string("CNY"));
    Json order { { "order_id", source.value("order_id", std::string()) },
        { "product_id", source.value("product_id", std::string()) },
        { "channel", source.value("channel", std::string()) }, { "kind", source.value("kind", std::string()) },
        { "verification", source.value("verification", std::string()) },
        { "delivery", source.value("delivery", std::string()) }, { "refund", source.value("refund", std::string()) },
        { "created_at", json::utf8(times::iso(createdMs)) }, { "server_time", json::utf8(times::iso(nowMs)) },
        { "source_state", source.value("source_state", std::string()) },
        { "stage", source.value("stage", std::string()) }, { "can_continue", source.value("can_continue", false) } };
    // An order awaiting payment in a fixed window: the window runs from its creation.
    if (const std::optional<qint64> window = json::integer(source, "continuation_window_minutes")) {
        // These three keys exist only on an order that has a window, so their presence tells the
        // client that it can expire.
        order["intent_id"] = source.value("intent_id", std::string());
        order["intent_policy"] = source.value("intent_policy", std::string());
        // A window of 15 minutes ends 900,000 ms after the creation. The result may already lie in
        // the past; it is not compared with nowMs here.
        order["continuation_expires_at"] = json::utf8(times::iso(createdMs + *window * 60 * 1000));
    }
    order["amount"] = ordersMoney(source, "minor_units", currency);
    order["refunded_amount"] = ordersMoney(source, "refunded_minor_units", currency);
    return order;
}

// The same rules the client's tabs follow.
bool ordersInFilter(const Json &order, const std::string &filter)
{
    const std::string verification = order.value("verification", std::string());
    const std::string delivery = order.value("delivery", std::string());
    const std::string refund = order.value("refund", std::string());
    const std::string kind = order.value("kind", std::string());
    if (filter == "all")
        return true;
    // Covers a payment that is not settled yet and also one that is verified but not delivered. A
    // verified, undelivered paid purchase therefore appears under both "pending" and "paid".
    if (filter == "pending")
        return verification == "unverified" || verification == "pending" || verification == "unknown"
            || (verification == "verified" && delivery != "delivered");
    if (filter == "paid")
        return kind == "paid_purchase" && verification == "verified";
    if (filter == "trial")
        return kind == "free_trial";
    // Reached by "refunded", but any unknown filter would land here too, so the caller has to
    // check the filter first.
    return refund == "partial" || refund == "refunded" || refund == "revoked";
}

// The account's orders, newest first.
QList<Json> ordersOf(const Json &world, qint64 userId)
{
    QList<Json> orders;
    // The document holds the orders of one account, named by its "user_id"; anyone else gets an
    // empty list. Both the routes and the ownership check rely on this test to keep accounts
    // apart.
    if (json::integer(world, "user_id").value_or(0) != userId)
        return orders;
    for (const Json &source : world.value("orders", Json::array()))
        orders.append(source);
    // Fewer days ago means newer, hence the ascending order. The sort is stable so that orders of
    // equal age keep their document order at each read; otherwise an offset cursor could repeat or
    // skip one between pages.
    std::stable_sort(orders.begin(), orders.end(), [](const Json &a, const Json &b) {
        return a.value("created_days_ago", 0.0) < b.value("created_days_ago", 0.0);
    });
    return orders;
}

} // namespace

void MembershipOrdersModule::createSchema(ServerContext &context)
{
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    // Looking up a key with value() throws on JSON that is not an object. With an empty object
    // instead, every account simply has no orders.
    if (!m_world.is_object())
        m_world = Json::object();
    // The previous check is copied into the closure before the new one replaces it, so the two
    // form a chain instead of the closure calling itself. The document is captured by pointer, not
    // copied.
    context.holdsPaymentOrder = [world = &m_world, earlier = context.holdsPaymentOrder](qint64 userId, const QString &orderId) {
        const std::string id = orderId.toStdString();
        for (const Json &source : ordersOf(*world, userId)) {
            if (source.value("order_id", std::string()) == id)
                return true;
        }
        // An order not found here may still belong to another source; without an earlier check the
        // answer is false.
        return earlier && earlier(userId, orderId);
    };
}

void MembershipOrdersModule::registerRoutes(ServerContext &context)
{
    const Json *world = &m_world;
    // Copied when the routes are registered, so the context's seeding time has to be set before
    // that.
    const qint64 seededAtMs = context.seededAtMs;
    context.router.addBoth("GET", QStringLiteral("/me/payment-orders"), [world, seededAtMs](ApiRequest &request) {
        const std::string filter
            = request.query(QStringLiteral("filter")).value_or(QStringLiteral("all")).trimmed().toStdString();
        if (filter != "all" && filter != "pending" && filter != "paid" && filter != "trial" && filter != "refunded")
            throw ApiError::badRequest(QStringLiteral("filter 参数无效"));
        bool limitRead = false;
        const qint64 limit
            = request.query(QStringLiteral("limit")).value_or(QStringLiteral("20")).toLongLong(&limitRead);
        // A limit that is not a number or lies outside 1 to 50 is refused, not clamped.
        if (!limitRead || limit < 1 || limit > kOrdersPageLimit)
            throw ApiError::badRequest(QStringLiteral("limit 参数无效"));
        qint64 offset = 0;
        const QString cursor = request.cursor();
        if (!cursor.isEmpty()) {
            bool cursorRead = false;
            // The cursor is the decimal offset into the filtered list, so it is meaningful only
            // with the filter that produced it.
            offset = cursor.toLongLong(&cursorRead);
            if (!cursorRead || offset < 0)
                throw ApiError::badRequest(QStringLiteral("cursor 参数无效"));
        }
        // Read once, so all items of a page carry the same "server_time".
        const qint64 nowMs = times::nowMs();
        QList<Json> matching;
        for (const Json &source : ordersOf(*world, request.userId())) {
            if (ordersInFilter(source, filter))
                matching.append(source);
        }
        Json items = Json::array();
        // With 45 matches, offset 40 and limit 20 the loop runs from 40 to 44. An offset past the
        // end gives an empty page without a next cursor.
        for (qint64 i = offset; i < std::min<qint64>(offset + limit, matching.size()); ++i)
            items.push_back(ordersAnswer(matching[i], seededAtMs, nowMs));
        const bool hasMore = offset + limit < matching.size();
        Json page { { "items", items }, { "has_more", hasMore } };
        page["next_cursor"] = hasMore ? Json(std::to_string(offset + limit)) : Json(nullptr);
        return ApiReply::ok(page);
    });
    // Shared by both single-order paths, which therefore answer alike. Another account's order id
    // ends in the same "not found" as an unknown one, because only the caller's list is searched.
    const auto oneOrder = [world, seededAtMs](ApiRequest &request) {
        const std::string orderId = request.param(QStringLiteral("order_id")).toStdString();
        for (const Json &source : ordersOf(*world, request.userId())) {
            if (source.value("order_id", std::string()) == orderId)
                return ApiReply::ok(ordersAnswer(source, seededAtMs, times::nowMs()));
        }
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    };
    context.router.addBoth("GET", QStringLiteral("/me/payment-orders/:order_id"), oneOrder);
    // An order in a fixed payment window, once the client holds it as its original, is read on this path.
    context.router.addBoth("GET", QStringLiteral("/windowed/me/payment-orders/:order_id"), oneOrder);
}
