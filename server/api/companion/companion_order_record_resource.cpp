/*
 * Answers single payment attempts, refunds and disputes out of the JSON of the bookings that hold
 * them. The routes check the service state, then find the record by its id; a record the user may
 * not read gives the same not-found error as one that does not exist. The plain payment-attempt
 * route can also write: it moves an open attempt to the result its channel has reported and saves
 * the whole booking.
 */
#include "api/companion/companion_order_record_resource.h"

#include "api/companion/companion_service_states.h"
#include "api/companion/companion_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

// What the sample channel reports for an attempt it has settled; never answered.
constexpr const char *kChannelResult = "channel_result";

// A record together with the booking around it, so that a change to the record can be saved with
// its booking. The index is the record's place in the list that was searched.
struct FoundRecord {
    QString bookingId;
    qint64 buyerId = 0;
    Json booking;
    size_t index = 0;
};

QString companionRecordId(const Json &record)
{
    // A number is turned into its JSON text, so 42 becomes "42"; a missing or null id becomes
    // empty.
    const Json id = record.value("id", Json());
    return id.is_string() ? json::text(id) : (id.is_null() ? QString() : QString::fromStdString(id.dump()));
}

std::optional<FoundRecord> findRecord(Database &db, const char *list, const QString &id)
{
    // The pattern just narrows the bookings down, since the quoted id may stand anywhere in their
    // JSON. The comparison below, on the id field of the asked list, decides the match.
    const QString pattern = QStringLiteral("%\"") + id + QStringLiteral("\"%");
    for (const SqlRow &row : db.rows("SELECT id, buyer_id, record FROM companion_bookings WHERE record LIKE ?", pattern)) {
        Json booking = row.json("record");
        const Json records = booking.value(list, Json::array());
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].is_object() && companionRecordId(records[i]) == id)
                return FoundRecord { row.text("id"), row.integer("buyer_id"), std::move(booking), i };
        }
    }
    return std::nullopt;
}

Json answered(Json record, const QString &bookingId)
{
    // The record is a copy, so removing the channel result here leaves the stored booking as it
    // is.
    record.erase(kChannelResult);
    record["booking_id"] = json::utf8(bookingId);
    return record;
}

} // namespace

std::optional<Json> CompanionOrderRecordResource::record(Database &db, const char *list, const QString &id, qint64 userId)
{
    const std::optional<FoundRecord> found = findRecord(db, list, id);
    if (!found)
        return std::nullopt;
    Json shown = answered(found->booking[list][found->index], found->bookingId);
    if (std::string(list) != "disputes")
        return found->buyerId == userId ? std::optional<Json>(shown) : std::nullopt;
    // The buyer is tested first, so a buyer who also reported the dispute reads it as "buyer".
    if (found->buyerId == userId)
        shown["viewer_role"] = "buyer";
    else if (json::integer(shown, "reporter_user_id").value_or(0) == userId)
        shown["viewer_role"] = "reporter";
    else
        return std::nullopt;
    return shown;
}

std::optional<Json> CompanionOrderRecordResource::checkPayment(
    Database &db, CompanionStore &store, const QString &id, qint64 userId, qint64 nowMs)
{
    std::optional<FoundRecord> found = findRecord(db, "payment_attempts", id);
    if (!found || found->buyerId != userId)
        return std::nullopt;
    // A reference into the booking, so the changes below are saved with it.
    Json &attempt = found->booking["payment_attempts"][found->index];
    const QString status = json::text(attempt.value("status", std::string())).toUpper();
    const QString settled = json::text(attempt.value(kChannelResult, std::string()));
    // A PENDING attempt with the channel result SUCCEEDED becomes SUCCEEDED, with paid_at equal to
    // updated_at. Without a channel result it stays open and nothing is saved.
    if ((status == QLatin1String("PENDING") || status == QLatin1String("UNKNOWN")) && !settled.isEmpty()) {
        attempt["status"] = json::utf8(settled);
        attempt["updated_at"] = json::utf8(times::iso(nowMs));
        if (settled == QLatin1String("SUCCEEDED"))
            attempt["paid_at"] = attempt["updated_at"];
        // With the result used up, a second check changes nothing and does not raise the version
        // again.
        attempt.erase(kChannelResult);
        found->booking["version"] = found->booking.value("version", 0) + 1;
        store.updateBooking(found->booking);
    }
    return answered(attempt, found->bookingId);
}

void CompanionOrderRecordResource::registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionStore &store)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    // Builds the handler for a route that only reads. The database and the states are captured by
    // reference, so they must outlive the handlers.
    const auto reader = [&db, &states](const char *list, const char *param, QString missing) {
        return [&db, &states, list, param, missing](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            std::optional<Json> found = record(db, list, request.param(QString::fromLatin1(param)), request.userId());
            if (!found)
                throw ApiError::notFound(missing);
            return ApiReply::ok(std::move(*found));
        };
    };
    router.addBoth("GET", QStringLiteral("/companion/payment-attempts/:attempt_id/detail"),
        reader("payment_attempts", "attempt_id", QStringLiteral("付款记录不存在")));
    router.addBoth("GET", QStringLiteral("/companion/refunds/:refund_id"),
        reader("refunds", "refund_id", QStringLiteral("退款记录不存在")));
    router.addBoth("GET", QStringLiteral("/companion/disputes/:dispute_id"),
        reader("disputes", "dispute_id", QStringLiteral("售后申请不存在")));
    router.addBoth("GET", QStringLiteral("/companion/payment-attempts/:attempt_id"), [&db, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        std::optional<Json> checked
            = checkPayment(db, store, request.param(QStringLiteral("attempt_id")), request.userId(), times::nowMs());
        if (!checked)
            throw ApiError::notFound(QStringLiteral("付款记录不存在"));
        return ApiReply::ok(std::move(*checked));
    });
}
