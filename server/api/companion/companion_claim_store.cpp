/*
 * Moves bookings between being open to staff ("MATCHING") and held by one of them
 * ("CANDIDATE_HELD"). Open offers are rows of companion_staff_requests, while
 * companion_claim_requests remembers who published each one and whom it was offered to. claim
 * removes the offer and writes a held booking; withdraw undoes this. A booking published by its
 * buyer stays in companion_bookings throughout, marked by "allowed_actions_rule" set to "status",
 * while other requests move from one table to the other. offer and closeOffer are static and work
 * on the database passed to them.
 */
#include "api/companion/companion_claim_store.h"

#include "api/auth/auth_rules.h"
#include "api/companion/companion_booking_rules.h"
#include "api/companion/companion_staff_store.h"
#include "api/companion/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

const QString kOpen = QStringLiteral("MATCHING");
const QString kHeld = QStringLiteral("CANDIDATE_HELD");

void appendEvent(Json &booking, const char *action, qint64 nowMs)
{
    // Indexing a missing key creates a null, which is not an array, so a booking without events
    // starts a new list here.
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", action }, { "created_at", json::utf8(times::iso(nowMs)) } });
}

// Refuses a claim or withdrawal based on an outdated copy of the booking; a record without a
// version counts as 0.
void requireVersion(const Json &booking, qint64 expectedVersion)
{
    if (booking.value("version", 0) != expectedVersion)
        throw ApiError::conflict(40904, QStringLiteral("预约信息已更新，请刷新后重试"));
}

ApiError requestGone()
{
    return ApiError::notFound(QStringLiteral("预约需求不存在或已被其他服务人员接取"));
}

} // namespace

CompanionClaimStore::CompanionClaimStore(
    Database &db, const AccountStore &accounts, CompanionStore &bookings, const CompanionStaffStore &staff)
    : m_db(db)
    , m_accounts(accounts)
    , m_bookings(bookings)
    , m_staff(staff)
{
}

void CompanionClaimStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_claim_requests (id TEXT PRIMARY KEY, buyer_id INTEGER NOT NULL,"
              " offered_to INTEGER NOT NULL)");
}

// Records the publishers from the staff document, then visits the bookings already stored, so
// sample bookings must be inserted before this runs.
void CompanionClaimStore::seed(const Json &staffDocument, qint64 nowMs)
{
    if (staffDocument.is_object()) {
        for (const Json &source : staffDocument.value("requests", Json::array())) {
            if (source.is_object())
                m_db.run("INSERT OR REPLACE INTO companion_claim_requests (id, buyer_id, offered_to) VALUES (?, ?, ?)",
                    json::string(source, "id").value_or(QString()), json::integer(source, "buyer_id").value_or(0),
                    json::integer(source, "offered_to").value_or(0));
        }
    }
    // A held booking without an expiry time gets one counted from nowMs. One that already has a
    // time keeps it, so running this again does not extend a hold.
    for (const SqlRow &row : m_db.rows("SELECT id, record FROM companion_bookings")) {
        Json booking = row.json("record");
        if (json::text(booking.value("status", std::string())) != kHeld || booking.value("hold_expires_at", Json()).is_string())
            continue;
        booking["hold_expires_at"] = json::utf8(times::iso(nowMs + kSampleHoldMs));
        m_db.run("UPDATE companion_bookings SET record = ? WHERE id = ?", booking, row.text("id"));
    }
}

// Turns an open request into a booking held for the caller until nowMs + kHoldMs. The checks for
// ownership, version and start time all come before the first write.
Json CompanionClaimStore::claim(qint64 userId, const QString &requestId, qint64 expectedVersion, qint64 nowMs)
{
    const std::optional<Json> request = m_staff.openRequest(requestId, userId);
    if (!request) {
        // The request may be closed because this same caller already holds it; they get a conflict
        // pointing to their bookings, and everyone else is told it is gone.
        const std::optional<Json> held = m_bookings.booking(requestId, userId);
        if (held && held->value("viewer_role", std::string()) == "provider")
            throw ApiError::conflict(40992, QStringLiteral("你已接取该预约，请在预约进度中查看"));
        throw requestGone();
    }
    const std::optional<SqlRow> publisher
        = m_db.row("SELECT buyer_id FROM companion_claim_requests WHERE id = ?", requestId);
    const qint64 buyerId = publisher ? publisher->integer("buyer_id") : 0;
    if (buyerId == userId)
        throw ApiError::conflict(40991, QStringLiteral("不能接取自己发布的预约需求"));
    requireVersion(*request, expectedVersion);
    // A start exactly at nowMs is already too late. A start time that cannot be read skips this
    // check.
    const std::optional<qint64> start = times::parseIso(json::text(request->value("start_at", std::string())));
    if (start && *start <= nowMs)
        throw ApiError::conflict(40993, QStringLiteral("该预约的服务时间已过，不能接取"));
    const std::optional<Account> staff = m_accounts.byId(userId);
    if (!staff)
        throw requestGone();

    // A booking its buyer published is kept whole (their own contact details, not the masked copy staff read) and
    // from now on lists what the status allows.
    const std::optional<CompanionStore::StoredBooking> published = m_bookings.storedBooking(requestId);
    Json booking = published && published->buyerId == buyerId ? published->record : *request;
    if (published)
        booking["allowed_actions_rule"] = "status";
    booking["status"] = json::utf8(kHeld);
    booking["version"] = booking.value("version", 0) + 1;
    booking["provider_user_id"] = json::utf8(QString::number(userId));
    booking["provider_name"] = json::utf8(staff->nickname);
    booking["provider_profile"] = CompanionStore::providerProfile(*staff);
    booking["hold_expires_at"] = json::utf8(times::iso(nowMs + kHoldMs));
    booking["hold_expired"] = false;
    booking["allowed_actions"] = Json::array();
    // The stored record carries the buyer's view. The role and actions are switched to the
    // provider's only after insertBooking, for the answer to the caller.
    booking["viewer_role"] = "buyer";
    appendEvent(booking, "candidate_held", nowMs);
    m_db.run("DELETE FROM companion_staff_requests WHERE id = ?", requestId);
    m_bookings.insertBooking(booking, buyerId);
    booking["viewer_role"] = "provider";
    booking["allowed_actions"] = companionBookingRules::allowedActions(booking, QStringLiteral("provider"));
    return booking;
}

// Works only for the staff member holding the booking and only while it is still "CANDIDATE_HELD".
// Anyone else is answered as if the booking did not exist.
Json CompanionClaimStore::withdraw(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs)
{
    const std::optional<SqlRow> row
        = m_db.row("SELECT buyer_id, provider_id, record FROM companion_bookings WHERE id = ?", bookingId);
    if (!row || row->isNull("provider_id") || row->integer("provider_id") != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    Json booking = row->json("record");
    if (json::text(booking.value("status", std::string())) != kHeld)
        throw ApiError::conflict(40994, QStringLiteral("用户已确认此次抢占，不能再放弃"));
    requireVersion(booking, expectedVersion);

    booking["status"] = json::utf8(kOpen);
    booking["version"] = booking.value("version", 0) + 1;
    booking["provider_user_id"] = nullptr;
    booking["provider_name"] = "";
    booking["provider_profile"] = nullptr;
    booking["hold_expires_at"] = nullptr;
    // Seen as the open requests show it to staff.
    booking["viewer_role"] = "provider";
    booking["allowed_actions"] = Json::array({ "claim" });
    appendEvent(booking, "claim_withdrawn", nowMs);
    if (booking.value("allowed_actions_rule", std::string()) == "status") {
        // A booking its buyer published stays theirs, waiting for staff again, and is offered anew.
        booking["viewer_role"] = "buyer";
        m_bookings.updateBooking(booking);
        offer(m_db, m_accounts, booking, row->integer("buyer_id"));
        // Answers the open request as staff read it, with the masked phone number from offer, and
        // falls back to the booking if the request cannot be read back.
        return m_staff.openRequest(bookingId, userId).value_or(booking);
    }
    const std::optional<SqlRow> published
        = m_db.row("SELECT offered_to FROM companion_claim_requests WHERE id = ?", bookingId);
    // Read before the row is replaced, so that the request goes back to whom it was first offered;
    // without a row it becomes 0.
    const qint64 offeredTo = published ? published->integer("offered_to") : 0;
    m_db.run("INSERT OR REPLACE INTO companion_claim_requests (id, buyer_id, offered_to) VALUES (?, ?, ?)", bookingId,
        row->integer("buyer_id"), offeredTo);
    // The record leaves companion_bookings and returns to the open requests, the reverse of what
    // claim did. The start time is kept as a column as well, or 0 if it cannot be read.
    m_db.run("DELETE FROM companion_bookings WHERE id = ?", bookingId);
    m_db.run("INSERT INTO companion_staff_requests (id, offered_to, start_at, record) VALUES (?, ?, ?, ?)", bookingId,
        offeredTo, times::parseIso(json::text(booking.value("start_at", std::string()))).value_or(0), booking);
    return booking;
}

// Works on a copy, so the buyer's booking keeps its own role, actions and phone number. Both rows
// are replaced by id, which lets withdraw offer the same booking again without creating a
// duplicate.
void CompanionClaimStore::offer(Database &db, const AccountStore &accounts, const Json &booking, qint64 buyerId)
{
    Json request = booking;
    request["viewer_role"] = "provider";
    request["allowed_actions"] = Json::array({ "claim" });
    if (const std::optional<Account> buyer = accounts.byId(buyerId))
        request["contact_phone"] = json::utf8(authRules::maskedPhone(buyer->phone));
    const QString id = json::text(booking.value("id", std::string()));
    db.run("INSERT OR REPLACE INTO companion_staff_requests (id, offered_to, start_at, record) VALUES (?, 0, ?, ?)", id,
        times::parseIso(json::text(booking.value("start_at", std::string()))).value_or(0), request);
    db.run("INSERT OR REPLACE INTO companion_claim_requests (id, buyer_id, offered_to) VALUES (?, ?, 0)", id, buyerId);
}

// Only the open offer is deleted; the publisher's row in companion_claim_requests stays. Closing
// an offer that is not there does nothing.
void CompanionClaimStore::closeOffer(Database &db, const QString &bookingId)
{
    db.run("DELETE FROM companion_staff_requests WHERE id = ?", bookingId);
}
