/*
 * Plays a payment that is first being verified and later delivered, driven by a counter of reads.
 * createSchema makes the order known to the context's ownership check, and registerRoutes adds the
 * route for that single order. The counter lives in the module, so a new instance starts again
 * with the verifying answers, and the handler needs the module to stay alive.
 */
#include "api/membership/membership_order_verification_module.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

constexpr qint64 kVerificationOwner = 10001;
constexpr qint64 kVerificationPaidMinutesAgo = 3;

// The order as the client decodes it, at the read with this number (the first is 1), paid a few minutes before the
// world was seeded.
Json verificationOrderAt(int read, qint64 seededAtMs, qint64 nowMs)
{
    const bool verifying = read <= MembershipOrderVerificationModule::kVerifyingReads;
    return Json { { "order_id", MembershipOrderVerificationModule::kOrderId }, { "product_id", "membership_month" },
        { "channel", "apple_iap" }, { "kind", "paid_purchase" },
        { "verification", verifying ? "pending" : "verified" }, { "delivery", verifying ? "not_started" : "delivered" },
        { "refund", "none" }, { "created_at", json::utf8(times::iso(seededAtMs - kVerificationPaidMinutesAgo * 60 * 1000)) },
        { "server_time", json::utf8(times::iso(nowMs)) }, { "source_state", verifying ? "none" : "current" }, { "source_active", !verifying },
        { "stage", verifying ? "verifying" : "delivered" }, { "can_continue", false },
        { "intent_id", "in-20261220-0027" }, { "amount", Json { { "minor_units", 1800 }, { "currency", "CNY" } } },
        { "refunded_amount", nullptr } };
}

} // namespace

void MembershipOrderVerificationModule::createSchema(ServerContext &context)
{
    // The check is extended, not replaced: the previous function is captured before the assignment
    // and asked about every other order. It may be unset, hence the test before the call.
    context.holdsPaymentOrder = [earlier = context.holdsPaymentOrder](qint64 userId, const QString &orderId) {
        return (userId == kVerificationOwner && orderId == QLatin1String(kOrderId)) || (earlier && earlier(userId, orderId));
    };
}

void MembershipOrderVerificationModule::registerRoutes(ServerContext &context)
{
    const QString path = QStringLiteral("/me/payment-orders/") + QLatin1String(kOrderId);
    // The seeding time is copied at registration, so it must already be set in the context by
    // then.
    context.router.addBoth("GET", path, [this, seededAtMs = context.seededAtMs](ApiRequest &request) {
        // Refused before the counter moves, so other users' requests do not advance the order.
        if (request.userId() != kVerificationOwner)
            throw ApiError::notFound(QStringLiteral("订单不存在"));
        // A first read inserts the counter at 0 and raises it to 1, which matches the numbering
        // verificationOrderAt expects.
        const int read = ++m_reads[QLatin1String(kOrderId)];
        return ApiReply::ok(verificationOrderAt(read, seededAtMs, times::nowMs()));
    });
}
