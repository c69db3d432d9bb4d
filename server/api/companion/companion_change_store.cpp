/*
 * Keeps the cancellation requests and schedule changes of bookings as JSON records in two tables,
 * and applies their outcome to the booking held by CompanionStore. Calls made for a user go
 * through partyOf, which finds the caller's role and a copy of the booking. Writes then check
 * role, state and expected version, raise the record's version and save it. An accepted
 * cancellation or a confirmed change also updates the booking and raises its version. The
 * "allowed_actions" in an answer are worked out for the caller from role, record and booking, and
 * are added after the record is saved. createSchema must run before the other methods that use the
 * tables.
 */
#include "api/companion/companion_change_store.h"

#include "api/companion/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/database.h"

#include <algorithm>

namespace {

constexpr const char *kInService = "IN_SERVICE";
constexpr const char *kDirectDemand = "direct_demand_v1";
constexpr const char *kScheduled = "scheduled_service_v1";
constexpr qint64 kChangeMinuteMs = 60LL * 1000;

QString textOf(const Json &record, const char *key)
{
    return json::text(record.value(key, std::string()));
}

// Gives no value when the key is missing, null or not text, so callers can chain fallbacks with
// value_or.
std::optional<qint64> instantOf(const Json &record, const char *key)
{
    const Json &value = record.value(key, Json());
    return value.is_string() ? times::parseIso(json::text(value.get<std::string>())) : std::nullopt;
}

ApiError bookingGone()
{
    return ApiError::notFound(QStringLiteral("订单不存在"));
}

ApiError cancellationGone()
{
    return ApiError::notFound(QStringLiteral("取消申请不存在"));
}

ApiError changeGone()
{
    return ApiError::notFound(QStringLiteral("变更记录不存在"));
}

// Optimistic locking: the caller sends the version it last read, and a mismatch means someone
// wrote in between. A record without a version counts as version 0.
void requireRecordVersion(const Json &record, qint64 expectedVersion, const QString &message)
{
    if (record.value("version", 0) != expectedVersion)
        throw ApiError::conflict(40904, message);
}

// The actions a viewer has on one cancellation request of the booking.
Json cancellationActions(const Json &request, const Json &booking, const QString &role)
{
    // Only the staff member can act, and only while the request is pending and the service is
    // still running. The buyer who asked gets an empty list.
    if (role == QLatin1String("provider") && textOf(request, "status") == QLatin1String("pending")
        && textOf(booking, "status") == QLatin1String(kInService))
        return Json::array({ "accept", "reject" });
    return Json::array();
}

// A booking without a "workflow" counts as scheduled, so only one that names a different workflow
// is shut out of schedule changes.
bool scheduledWorkflow(const Json &booking)
{
    const QString workflow = textOf(booking, "workflow");
    return workflow.isEmpty() || workflow == QLatin1String(kScheduled);
}

// The actions a viewer has on one change of the booking.
Json changeActions(const Json &change, const Json &booking, const QString &role)
{
    if (!scheduledWorkflow(booking))
        return Json::array();
    const QString status = textOf(change, "status");
    const bool buyer = role == QLatin1String("buyer");
    if (status == QLatin1String("pending")) {
        // Each party answers once. With buyer_accepted true and provider_accepted false, the buyer
        // gets no action while the staff member still gets "accept" and "reject".
        const bool accepted = change.value(buyer ? "buyer_accepted" : "provider_accepted", false);
        return accepted ? Json::array() : Json::array({ "accept", "reject" });
    }
    // A difference of 500 gives the buyer "pay", while 0 or a negative one gives "confirm". This
    // matches confirmChange, which refuses a change with a positive difference.
    if (status == QLatin1String("ready") && buyer)
        return change.value("difference_minor", 0) > 0 ? Json::array({ "pay" }) : Json::array({ "confirm" });
    return Json::array();
}

} // namespace

// The caller's side of a booking, "buyer" or "provider", with a copy of the stored record. Edits
// to the copy reach the database only through CompanionStore::updateBooking.
struct CompanionChangeStore::Party {
    QString role;
    Json booking;
};

CompanionChangeStore::CompanionChangeStore(Database &db, CompanionStore &bookings)
    : m_db(db)
    , m_bookings(bookings)
{
}

// Records are stored whole as JSON text. Only the id, the booking id and the position are columns,
// because lookups and ordering use them; the status is read from inside the JSON.
void CompanionChangeStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_cancellations (id TEXT PRIMARY KEY, booking_id TEXT NOT NULL,"
              " position INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_cancellations_by_booking ON companion_cancellations (booking_id, position);"
              "CREATE TABLE IF NOT EXISTS companion_changes (id TEXT PRIMARY KEY, booking_id TEXT NOT NULL,"
              " position INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_changes_by_booking ON companion_changes (booking_id, position)");
}

// Does nothing when the document is not an object. Rows are replaced by id, so seeding the same
// document twice does not duplicate its requests or changes.
void CompanionChangeStore::seed(const Json &document, const AccountStore &accounts, qint64 nowMs)
{
    if (!document.is_object())
        return;
    for (const Json &source : document.value("bookings", Json::array())) {
        const Json booking = m_bookings.sampleBooking(source, accounts, nowMs);
        if (!booking.is_null())
            m_bookings.insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
    // The counter runs on from the requests into the changes. The gap this leaves is harmless,
    // since each table is sorted only by its own positions.
    qint64 position = 0;
    for (Json request : document.value("cancellation_requests", Json::array())) {
        CompanionStore::placeMinutesFromNow(request, nowMs);
        m_db.run("INSERT OR REPLACE INTO companion_cancellations (id, booking_id, position, record) VALUES (?, ?, ?, ?)",
            textOf(request, "id"), textOf(request, "booking_id"), ++position, request);
    }
    for (Json change : document.value("changes", Json::array())) {
        CompanionStore::placeMinutesFromNow(change, nowMs);
        // The duration is filled in only when the document leaves it out, and from the times as
        // placed around nowMs: a start at 10:00 and an end at 11:30 give 90. If either time cannot
        // be read, the field stays absent and confirmChange later leaves the booking's duration
        // alone.
        if (!change.contains("duration_minutes")) {
            const std::optional<qint64> start = instantOf(change, "start_at");
            const std::optional<qint64> end = instantOf(change, "end_at");
            if (start && end)
                change["duration_minutes"] = (*end - *start) / kChangeMinuteMs;
        }
        m_db.run("INSERT OR REPLACE INTO companion_changes (id, booking_id, position, record) VALUES (?, ?, ?, ?)",
            textOf(change, "id"), textOf(change, "booking_id"), ++position, change);
    }
}

// The buyer is tested first, so a user who is on both sides acts as the buyer. A stranger gets the
// same error as for an unknown booking, which keeps the booking's existence hidden.
CompanionChangeStore::Party CompanionChangeStore::partyOf(qint64 userId, const QString &bookingId) const
{
    const std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(bookingId);
    if (!stored)
        throw bookingGone();
    if (stored->buyerId == userId)
        return { QStringLiteral("buyer"), stored->record };
    if (stored->providerId && *stored->providerId == userId)
        return { QStringLiteral("provider"), stored->record };
    throw bookingGone();
}

Json CompanionChangeStore::cancellationRequests(qint64 userId, const QString &bookingId) const
{
    const Party party = partyOf(userId, bookingId);
    Json items = Json::array();
    for (const SqlRow &row : m_db.rows(
             "SELECT record FROM companion_cancellations WHERE booking_id = ? ORDER BY position", bookingId)) {
        Json request = row.json("record");
        request["allowed_actions"] = cancellationActions(request, party.booking, party.role);
        items.push_back(std::move(request));
    }
    return items;
}

// Checks run from the caller's role through the booking's kind and status to the version and the
// reason; nothing is written until all have passed. The booking itself is not changed, so its
// version stays the same until the request is accepted.
Json CompanionChangeStore::requestCancellation(
    qint64 userId, const QString &bookingId, qint64 expectedVersion, const QString &reason, qint64 nowMs)
{
    Party party = partyOf(userId, bookingId);
    if (party.role != QLatin1String("buyer"))
        throw ApiError(403, 40321, QStringLiteral("仅购买人可申请取消服务"));
    if (textOf(party.booking, "source_kind") != QLatin1String(kDirectDemand))
        throw ApiError::conflict(40931, QStringLiteral("该订单不支持协商取消"));
    if (textOf(party.booking, "status") != QLatin1String(kInService))
        throw ApiError::conflict(40932, QStringLiteral("服务未在进行中，不能申请协商取消"));
    requireRecordVersion(party.booking, expectedVersion, QStringLiteral("订单状态已更新，请刷新后重试"));
    if (reason.trimmed().isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写取消原因"));
    // The length is that of the untrimmed text in UTF-16 units: 1000 still passes, 1001 does not.
    if (reason.size() > 1000)
        throw ApiError::badRequest(QStringLiteral("取消原因不能超过1000个字"));
    // A booking has at most one pending request at a time. A rejected one does not block a new
    // request.
    if (m_db.row("SELECT id FROM companion_cancellations WHERE booking_id = ? AND json_extract(record, '$.status') = 'pending'",
            bookingId))
        throw ApiError::conflict(40933, QStringLiteral("已有等待处理的取消申请"));

    // The next position is taken over the whole table, not per booking, because the id is built
    // from it and must be unique across bookings. An empty table gives 1 and the id "cq-1"; a
    // highest position of 7 gives "cq-8".
    const qint64 position = m_db.row("SELECT COALESCE(MAX(position), 0) + 1 AS next FROM companion_cancellations")
                                ->integer("next");
    Json request = Json::object();
    request["id"] = json::utf8(QStringLiteral("cq-%1").arg(position));
    request["booking_id"] = json::utf8(bookingId);
    request["status"] = "pending";
    request["version"] = 1;
    request["reason"] = json::utf8(reason.trimmed());
    request["requested_at"] = json::utf8(times::iso(nowMs));
    request["decided_at"] = nullptr;
    request["service_started_at"] = party.booking.value("service_started_at", Json());
    request["service_ended_at"] = nullptr;
    // The amounts stay null until an acceptance works them out; a rejection leaves them null.
    for (const char *key : { "payable_minor", "refund_minor", "provider_income_minor" })
        request[key] = nullptr;
    m_db.run("INSERT INTO companion_cancellations (id, booking_id, position, record) VALUES (?, ?, ?, ?)",
        textOf(request, "id"), bookingId, position, request);
    // Added after the insert, so that one viewer's actions are not stored in a record both parties
    // read.
    request["allowed_actions"] = cancellationActions(request, party.booking, party.role);
    return request;
}

// A rejection changes only the request. An acceptance also ends the service: it settles the
// amounts, marks the booking "CANCELLED" and raises the booking's version.
Json CompanionChangeStore::decideCancellation(
    qint64 userId, const QString &requestId, qint64 expectedVersion, const QString &decision, qint64 nowMs)
{
    const std::optional<SqlRow> row = m_db.row("SELECT booking_id, record FROM companion_cancellations WHERE id = ?", requestId);
    if (!row)
        throw cancellationGone();
    Party party;
    try {
        party = partyOf(userId, row->text("booking_id"));
    } catch (const ApiError &) {
        // The booking error is replaced so that a stranger sees the same answer as for a request
        // id that does not exist.
        throw cancellationGone();
    }
    if (party.role != QLatin1String("provider"))
        throw ApiError(403, 40322, QStringLiteral("仅服务人员可处理取消申请"));
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("请选择同意或拒绝"));
    Json request = row->json("record");
    // The booking must still be in service too, since a pending request may outlive the service it
    // was meant to stop.
    if (textOf(request, "status") != QLatin1String("pending") || textOf(party.booking, "status") != QLatin1String(kInService))
        throw ApiError::conflict(40934, QStringLiteral("取消申请已处理，请刷新查看"));
    requireRecordVersion(request, expectedVersion, QStringLiteral("取消申请已更新，请刷新后重试"));

    request["version"] = request.value("version", 0) + 1;
    request["decided_at"] = json::utf8(times::iso(nowMs));
    if (decision == QLatin1String("reject")) {
        request["status"] = "rejected";
    } else {
        // The fee of the time served, at most the agreed time; the rest goes back to the buyer.
        Json &booking = party.booking;
        // Falls back from the recorded start of service to the planned start, and then to now,
        // which makes the time served 0.
        const qint64 started = instantOf(booking, "service_started_at").value_or(instantOf(booking, "start_at").value_or(nowMs));
        // At least 1, because the fee is divided by it; a booking without a duration counts as 60
        // minutes.
        const qint64 agreed = std::max<qint64>(1, booking.value("duration_minutes", 60));
        // Only whole minutes count, within 0 and the agreed time. With 60 agreed, 25 min 40 s
        // gives 25 and 95 minutes gives 60; a start still in the future gives 0.
        const qint64 served = std::clamp<qint64>((nowMs - started) / kChangeMinuteMs, 0, agreed);
        const qint64 total = booking.value("paid_minor", Json()).is_number() ? booking.value("paid_minor", 0)
                                                                             : booking.value("total_minor", 0);
        // Multiplying before dividing keeps the precision, and the division rounds down. A total
        // of 10000 with 25 of 60 minutes served gives 4166 payable. The refund is the remainder,
        // 5834, so the two always add up to the total, and the provider's income is 4166 * 8 / 10
        // = 3332.
        const qint64 payable = total * served / agreed;
        request["status"] = "accepted";
        request["service_started_at"] = json::utf8(times::iso(started));
        request["service_ended_at"] = json::utf8(times::iso(nowMs));
        request["payable_minor"] = payable;
        request["refund_minor"] = total - payable;
        request["provider_income_minor"] = payable * 8 / 10;
        booking["status"] = "CANCELLED";
        booking["version"] = booking.value("version", 0) + 1;
        booking["service_started_at"] = request["service_started_at"];
        booking["service_ended_at"] = request["service_ended_at"];
        booking["cancellation_reason"] = request["reason"];
        booking["status_reason"] = "双方协商提前结束服务";
        booking["refunded_minor"] = total - payable;
        booking["allowed_actions"] = Json::array();
        m_bookings.updateBooking(booking);
    }
    m_db.run("UPDATE companion_cancellations SET record = ? WHERE id = ?", request, requestId);
    request["allowed_actions"] = cancellationActions(request, party.booking, party.role);
    return request;
}

// Actions are worked out on every read, so they follow the current state of both the change and
// the booking.
Json CompanionChangeStore::changes(qint64 userId, const QString &bookingId) const
{
    const Party party = partyOf(userId, bookingId);
    Json items = Json::array();
    for (const SqlRow &row :
        m_db.rows("SELECT record FROM companion_changes WHERE booking_id = ? ORDER BY position DESC", bookingId)) {
        Json change = row.json("record");
        change["allowed_actions"] = changeActions(change, party.booking, party.role);
        items.push_back(std::move(change));
    }
    return items;
}

Json CompanionChangeStore::change(qint64 userId, const QString &changeId) const
{
    const std::optional<SqlRow> row = m_db.row("SELECT booking_id, record FROM companion_changes WHERE id = ?", changeId);
    if (!row)
        throw changeGone();
    Party party;
    try {
        party = partyOf(userId, row->text("booking_id"));
    } catch (const ApiError &) {
        throw changeGone();
    }
    Json change = row->json("record");
    change["allowed_actions"] = changeActions(change, party.booking, party.role);
    return change;
}

// Relies on change() to look up the record, keep strangers out and fill in the caller's allowed
// actions, which then decide whether the answer is accepted. A party who has already accepted, or
// a change no longer pending, therefore ends in the 40941 conflict.
Json CompanionChangeStore::decideChange(qint64 userId, const QString &changeId, qint64 expectedVersion, const QString &decision)
{
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("请选择同意或拒绝"));
    Json change = this->change(userId, changeId);
    const Party party = partyOf(userId, textOf(change, "booking_id"));
    if (!change["allowed_actions"].is_array()
        || std::find(change["allowed_actions"].begin(), change["allowed_actions"].end(), json::utf8(decision))
            == change["allowed_actions"].end())
        throw ApiError::conflict(40941, QStringLiteral("变更已处理，请刷新查看"));
    requireRecordVersion(change, expectedVersion, QStringLiteral("变更已更新，请刷新后重试"));
    change["version"] = change.value("version", 0) + 1;
    if (decision == QLatin1String("reject")) {
        change["status"] = "rejected";
    } else {
        // The status turns "ready" only once both flags are set. If the staff member accepts
        // version 1, the change becomes version 2 and stays pending; the buyer's acceptance must
        // then expect 2 and makes it version 3 and "ready". A single rejection ends it at once.
        change[party.role == QLatin1String("buyer") ? "buyer_accepted" : "provider_accepted"] = true;
        if (change.value("buyer_accepted", false) && change.value("provider_accepted", false))
            change["status"] = "ready";
    }
    // change() added the caller's own actions, so they must come out before the record is saved
    // for both parties.
    change.erase("allowed_actions");
    m_db.run("UPDATE companion_changes SET record = ? WHERE id = ?", change, changeId);
    change["allowed_actions"] = changeActions(change, party.booking, party.role);
    return change;
}

// The last step of a change: it must be "ready", belong to a scheduled booking and cost nothing
// extra. The change is saved as "committed" first, then its times are copied to the booking.
Json CompanionChangeStore::confirmChange(qint64 userId, const QString &changeId, qint64 expectedVersion)
{
    Json change = this->change(userId, changeId);
    Party party = partyOf(userId, textOf(change, "booking_id"));
    if (party.role != QLatin1String("buyer"))
        throw ApiError(403, 40323, QStringLiteral("仅购买人可确认变更生效"));
    if (textOf(change, "status") != QLatin1String("ready") || !scheduledWorkflow(party.booking))
        throw ApiError::conflict(40942, QStringLiteral("变更尚未经双方同意，不能确认生效"));
    if (change.value("difference_minor", 0) > 0)
        throw ApiError::conflict(40943, QStringLiteral("需要补付差额的变更请在手机 App 中付款"));
    requireRecordVersion(change, expectedVersion, QStringLiteral("变更已更新，请刷新后重试"));
    change["version"] = change.value("version", 0) + 1;
    change["status"] = "committed";
    change.erase("allowed_actions");
    m_db.run("UPDATE companion_changes SET record = ? WHERE id = ?", change, changeId);

    Json &booking = party.booking;
    // Only values the change really carries are copied; a missing or null one leaves the booking's
    // own value in place.
    for (const char *key : { "start_at", "end_at", "duration_minutes" })
        if (change.contains(key) && !change[key].is_null())
            booking[key] = change[key];
    booking["version"] = booking.value("version", 0) + 1;
    m_bookings.updateBooking(booking);
    change["allowed_actions"] = changeActions(change, booking, party.role);
    return change;
}
