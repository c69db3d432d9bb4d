/*
 * Keeps the offers to hand a booking from one staff member to another and carries them out. The
 * buyer and the new staff member both have to accept. A booking that is not in service then moves
 * at once; one in service waits as ready until the new staff member enters a code issued to the
 * buyer. Offers are read through one loader, which first closes an offer whose deadline has
 * passed. Versions catch actions based on old data, and the booking is moved before the offer is
 * saved.
 */
#include "api/companion/companion_replacement_store.h"

#include "api/companion/companion_rows.h"
#include "api/companion/companion_store.h"
#include "core/secrets.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// A pending offer becomes committed, or ready first when the service is under way. Pending and
// ready offers can also end as rejected or expired. The last three statuses allow no further step.
const QString kPending = QStringLiteral("pending");
const QString kReady = QStringLiteral("ready");
const QString kCommitted = QStringLiteral("committed");
const QString kRejected = QStringLiteral("rejected");
const QString kExpired = QStringLiteral("expired");
constexpr qint64 kReplacementMinuteMs = 60LL * 1000;

// The text under the key; empty when it is absent, null or not text.
QString replacementText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? json::text(found->get<std::string>()) : QString();
}

// The value under the key as it is, or the fallback when it is absent or null.
Json replacementValue(const Json &object, const char *key, Json fallback = nullptr)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? fallback : *found;
}

// Given as true, 1 or "1"; the sample world writes all three.
bool replacementAccepted(const Json &record, const char *key)
{
    const Json value = replacementValue(record, key);
    if (value.is_boolean())
        return value.get<bool>();
    return value == Json(1) || value == Json("1");
}

// Used for an unknown offer and for a user who is no party to it alike, so the answer does not
// tell an outsider that the offer exists.
ApiError replacementGone()
{
    return ApiError::notFound(QStringLiteral("替换记录不存在"));
}

// The refusal for a party to the offer whose role or whose offer's status does not allow the
// action.
ApiError replacementClosed()
{
    return ApiError::conflict(40967, QStringLiteral("当前替换状态不能执行此操作，请刷新后重试"));
}

} // namespace

// One table row. The ids have columns of their own so that queries can filter on them; status,
// version, answers, deadline and handover code live in the record, which is the part that changes
// after seeding.
struct CompanionReplacementStore::Offer {
    QString id;
    QString bookingId;
    qint64 buyerId = 0;
    qint64 newProviderId = 0;
    qint64 oldProviderId = 0;
    Json record;

    [[nodiscard]] QString status() const { return replacementText(record, "status"); }
    // Open means that the offer can still be rejected or lapse. Accepting needs pending, and the
    // handover needs ready.
    [[nodiscard]] bool open() const { return status() == kPending || status() == kReady; }
};

CompanionReplacementStore::CompanionReplacementStore(
    Database &db, const AccountStore &accounts, CompanionStore &bookings, CompanionRows &rows)
    : m_db(db)
    , m_accounts(accounts)
    , m_bookings(bookings)
    , m_rows(rows)
{
}

// Can run on every start, as existing tables and indexes are left alone. The index serves the list
// of a booking's offers.
void CompanionReplacementStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_replacements (id TEXT PRIMARY KEY, booking_id TEXT NOT NULL,"
              " buyer_id INTEGER NOT NULL, new_provider_id INTEGER NOT NULL, old_provider_id INTEGER NOT NULL,"
              " sort_at INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_replacements_by_booking ON companion_replacements (booking_id)");
}

// The bookings must be stored before this runs, because an offer whose booking is not found is
// skipped. Seeding an id again replaces its row, including answers given in the meantime.
void CompanionReplacementStore::seed(const Json &document, qint64 nowMs)
{
    if (!document.is_object())
        return;
    // Each stored offer gets a time one minute before the previous one: now, now - 60000, now -
    // 120000. The lists sort by this time downwards, and created_at is taken from it too.
    qint64 sortAt = nowMs;
    for (const Json &source : document.value("offers", Json::array())) {
        if (!source.is_object())
            continue;
        const QString bookingId = json::string(source, "booking_id").value_or(QString());
        const std::optional<CompanionStore::StoredBooking> booking = m_bookings.storedBooking(bookingId);
        if (!booking)
            continue;
        Json record = Json::object();
        record["status"] = source.value("status", std::string("pending"));
        record["version"] = source.value("version", 1);
        record["buyer_accepted"] = source.value("buyer_accepted", Json());
        record["provider_accepted"] = source.value("provider_accepted", Json());
        const std::optional<qint64> expiresIn = json::integer(source, "expires_in_minutes");
        // The deadline is relative to the seeding time, so 30 minutes gives now + 1800000 ms.
        // Without a number the deadline is null and the offer does not lapse.
        record["expires_at"] = expiresIn ? Json(json::utf8(times::iso(nowMs + *expiresIn * kReplacementMinuteMs))) : Json();
        record["rules"] = source.value("rules", std::string());
        record["new_provider_income_minor"] = source.value("new_provider_income_minor", Json());
        record["created_at"] = json::utf8(times::iso(sortAt));
        // When the document names no outgoing staff member, the booking's present one is taken, or
        // 0 if it has none.
        Offer offer { json::string(source, "id").value_or(QString()), bookingId, booking->buyerId,
            json::integer(source, "new_provider_id").value_or(0),
            json::integer(source, "old_provider_id").value_or(booking->providerId.value_or(0)), std::move(record) };
        m_db.run("INSERT OR REPLACE INTO companion_replacements (id, booking_id, buyer_id, new_provider_id,"
                 " old_provider_id, sort_at, record) VALUES (?, ?, ?, ?, ?, ?, ?)",
            offer.id, offer.bookingId, offer.buyerId, offer.newProviderId, offer.oldProviderId, sortAt, offer.record);
        // The sample offers are listed in the document's order.
        sortAt -= kReplacementMinuteMs;
    }
}

// Lapsing happens here, on reading, and not by a timer. Load offers through this method, or an
// overdue one still looks open.
std::optional<CompanionReplacementStore::Offer> CompanionReplacementStore::load(const QString &id, qint64 nowMs)
{
    const std::optional<SqlRow> row = m_db.row("SELECT id, booking_id, buyer_id, new_provider_id, old_provider_id, record"
                                               " FROM companion_replacements WHERE id = ?",
        id);
    if (!row)
        return std::nullopt;
    Offer offer { row->text("id"), row->text("booking_id"), row->integer("buyer_id"), row->integer("new_provider_id"),
        row->integer("old_provider_id"), row->json("record") };
    // An open offer past its deadline has lapsed.
    const std::optional<qint64> deadline = times::parseIso(replacementText(offer.record, "expires_at"));
    // A deadline equal to the current millisecond has already passed. Closed offers keep their
    // status whatever their deadline says.
    if (offer.open() && deadline && *deadline <= nowMs) {
        offer.record["status"] = json::utf8(kExpired);
        // Lapsing counts as a change: a decision sent with version 1 for an offer that lapses on
        // this load meets version 2 and is refused as outdated.
        offer.record["version"] = offer.record.value("version", 0) + 1;
        save(offer);
    }
    return offer;
}

// Writes the record alone, so changes to an offer's id fields would be lost here. Callers raise
// the version themselves where the change should be noticed.
void CompanionReplacementStore::save(const Offer &offer)
{
    m_db.run("UPDATE companion_replacements SET record = ? WHERE id = ?", offer.record, offer.id);
}

// Builds the answer field by field instead of copying the record, which keeps the handover code's
// digest and expiry out of it. The names and booking details are looked up afresh each time; the
// actions depend on who is reading.
Json CompanionReplacementStore::present(const Offer &offer, qint64 userId) const
{
    Json answer = Json::object();
    answer["id"] = json::utf8(offer.id);
    answer["booking_id"] = json::utf8(offer.bookingId);
    const std::optional<Account> incoming = m_accounts.byId(offer.newProviderId);
    const std::optional<Account> outgoing = m_accounts.byId(offer.oldProviderId);
    answer["provider_name"] = incoming ? Json(json::utf8(incoming->nickname)) : Json();
    answer["old_provider_name"] = outgoing ? json::utf8(outgoing->nickname) : std::string();
    const std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(offer.bookingId);
    // If the booking is gone, the empty object lets the fields below fall back to empty text, null
    // or 0.
    const Json booking = stored ? stored->record : Json::object();
    answer["booking_status"] = json::utf8(replacementText(booking, "status"));
    answer["location_name"] = json::utf8(replacementText(booking, "location_name"));
    answer["product_title"] = json::utf8(replacementText(booking, "product_title"));
    answer["service_type"] = json::utf8(replacementText(booking, "service_type"));
    answer["status"] = json::utf8(offer.status());
    answer["rules"] = json::utf8(replacementText(offer.record, "rules"));
    answer["buyer_accepted"] = replacementValue(offer.record, "buyer_accepted");
    answer["provider_accepted"] = replacementValue(offer.record, "provider_accepted");
    answer["expires_at"] = replacementValue(offer.record, "expires_at");
    answer["adults"] = replacementValue(booking, "adults", 0);
    answer["children"] = replacementValue(booking, "children", 0);
    // The pay is the new staff member's own business.
    answer["new_provider_income_minor"]
        = userId == offer.newProviderId ? replacementValue(offer.record, "new_provider_income_minor") : Json();
    answer["version"] = offer.record.value("version", 0);
    answer["booking_version"] = replacementValue(booking, "version");
    answer["start_at"] = replacementValue(booking, "start_at");
    answer["end_at"] = replacementValue(booking, "end_at");

    const QString status = offer.status();
    Json actions = Json::array();
    // The outgoing staff member keeps this role and the empty action list, since neither branch
    // below applies to them.
    QString role = QStringLiteral("provider");
    if (userId == offer.buyerId) {
        role = QStringLiteral("buyer");
        // Someone who has accepted can still reject: with buyer_accepted stored as 1 on a pending
        // offer, the buyer gets just "reject".
        if (status == kPending && !replacementAccepted(offer.record, "buyer_accepted"))
            actions = Json::array({ "accept", "reject" });
        else if (status == kPending)
            actions = Json::array({ "reject" });
        else if (status == kReady)
            actions = Json::array({ "handover_code", "reject" });
    } else if (userId == offer.newProviderId) {
        if (status == kPending && !replacementAccepted(offer.record, "provider_accepted"))
            actions = Json::array({ "accept", "reject" });
        else if (status == kPending)
            actions = Json::array({ "reject" });
        else if (status == kReady)
            actions = Json::array({ "handover", "reject" });
    }
    answer["viewer_role"] = json::utf8(role);
    answer["allowed_actions"] = actions;
    return answer;
}

// Lists the offers in which the user is the incoming or the outgoing staff member. It selects the
// ids alone and loads each offer, so that overdue ones are shown as expired.
Json CompanionReplacementStore::providerOffers(qint64 userId, qint64 nowMs)
{
    Json items = Json::array();
    for (const SqlRow &row : m_db.rows("SELECT id FROM companion_replacements WHERE new_provider_id = ?1 OR"
                                       " old_provider_id = ?1 ORDER BY sort_at DESC, id",
             userId)) {
        if (const std::optional<Offer> found = load(row.text("id"), nowMs))
            items.push_back(present(*found, userId));
    }
    return items;
}

std::optional<Json> CompanionReplacementStore::bookingOffers(qint64 userId, const QString &bookingId, qint64 nowMs)
{
    const std::optional<CompanionStore::StoredBooking> booking = m_bookings.storedBooking(bookingId);
    // The proposed staff member is not yet the booking's provider, so before the move they find
    // the offer in their own list or by its id, not here.
    if (!booking || (booking->buyerId != userId && booking->providerId != userId))
        return std::nullopt;
    Json items = Json::array();
    for (const SqlRow &row :
        m_db.rows("SELECT id FROM companion_replacements WHERE booking_id = ? ORDER BY sort_at DESC, id", bookingId)) {
        if (const std::optional<Offer> found = load(row.text("id"), nowMs))
            items.push_back(present(*found, userId));
    }
    return items;
}

// Readable by the buyer and both staff members; for others the result is the same as for an
// unknown id.
std::optional<Json> CompanionReplacementStore::offer(qint64 userId, const QString &id, qint64 nowMs)
{
    const std::optional<Offer> found = load(id, nowMs);
    if (!found || (userId != found->buyerId && userId != found->newProviderId && userId != found->oldProviderId))
        return std::nullopt;
    return present(*found, userId);
}

// Puts the new staff member on the booking. It throws before any write when the booking or the new
// account is missing, and as callers save the offer afterwards, the offer is then not stored as
// committed.
void CompanionReplacementStore::moveBooking(const Offer &offer, qint64 nowMs)
{
    std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(offer.bookingId);
    const std::optional<Account> incoming = m_accounts.byId(offer.newProviderId);
    if (!stored || !incoming)
        throw replacementGone();
    Json booking = stored->record;
    booking["provider_user_id"] = json::utf8(QString::number(offer.newProviderId));
    booking["provider_name"] = json::utf8(incoming->nickname);
    booking["provider_profile"] = CompanionStore::providerProfile(*incoming);
    booking["version"] = booking.value("version", 0) + 1;
    // Reading a missing key with [] creates it as null, so this covers a booking without events as
    // well as one with a value of another type.
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", "provider_replaced" }, { "created_at", json::utf8(times::iso(nowMs)) } });
    // The move does not change the booking's status. A booking moved straight from a decision is
    // not in service and skips this; the handover of a running service needs it.
    if (replacementText(stored->record, "status") == u"IN_SERVICE")
        splitHistory(offer, booking, nowMs);
    m_bookings.updateBooking(booking);
}

// Ends the outgoing staff member's part of the service and opens one for the incoming one. Both
// use the same moment: with a handover at 14:00 in a service from 10:00 to 18:00, the old part
// ends at 14:00 and the new one runs from 14:00 to 18:00.
void CompanionReplacementStore::splitHistory(const Offer &offer, const Json &booking, qint64 nowMs)
{
    const char *segmentKind = "history_segment";
    const Json handedAt = json::utf8(times::iso(nowMs));
    for (CompanionRows::Row row : m_rows.all({ segmentKind, offer.oldProviderId, {}, {} })) {
        // The query returns the staff member's segments for all their bookings, so those of other
        // bookings must be left out.
        if (replacementText(row.record, "booking_id") != offer.bookingId)
            continue;
        row.record["segment_status"] = "replaced";
        row.record["service_ended_at"] = handedAt;
        row.record["version"] = row.record.value("version", 0) + 1;
        m_rows.save(row);
    }
    Json segment = Json::object();
    segment["version"] = 1;
    segment["booking_id"] = json::utf8(offer.bookingId);
    segment["product_title"] = json::utf8(replacementText(booking, "product_title"));
    segment["status"] = "in_service";
    segment["segment_status"] = "";
    segment["location_name"] = json::utf8(replacementText(booking, "location_name"));
    segment["start_at"] = handedAt;
    segment["end_at"] = replacementValue(booking, "end_at");
    segment["service_started_at"] = handedAt;
    segment["service_ended_at"] = nullptr;
    // The new segment carries the pay agreed in the offer, or 0 when the offer names none.
    segment["provider_income_minor"] = replacementValue(offer.record, "new_provider_income_minor", 0);
    segment["allowed_actions"] = Json::array();
    m_rows.insert({ segmentKind, offer.newProviderId, {}, {} }, QStringLiteral("ha-"), nowMs, std::move(segment));
}

// Records one side's answer and, on the second acceptance, moves the booking or makes the offer
// ready. The checks run from access to input, role, version and status, so an outdated version is
// reported before a closed status.
Json CompanionReplacementStore::decide(
    qint64 userId, const QString &id, qint64 expectedVersion, const QString &decision, qint64 nowMs)
{
    std::optional<Offer> found = load(id, nowMs);
    if (!found || (userId != found->buyerId && userId != found->newProviderId && userId != found->oldProviderId))
        throw replacementGone();
    Offer &offer = *found;
    if (decision != u"accept" && decision != u"reject")
        throw ApiError::badRequest(QStringLiteral("请选择接受或拒绝"));
    const bool buyer = userId == offer.buyerId;
    // The outgoing staff member may read the offer but has no say in it.
    if (!buyer && userId != offer.newProviderId)
        throw replacementClosed();
    if (offer.record.value("version", 0) != expectedVersion)
        throw ApiError::conflict(40904, QStringLiteral("替换信息已更新，请刷新后重试"));
    if (!offer.open())
        throw replacementClosed();
    // One side's rejection is enough, and it also works on a ready offer that both have accepted.
    if (decision == u"reject") {
        offer.record["status"] = json::utf8(kRejected);
    } else {
        // A ready offer passes the open check above but has nothing left to accept.
        if (offer.status() != kPending)
            throw replacementClosed();
        // Each side sets its own flag. On an offer at version 1, the buyer's acceptance gives
        // version 2 and leaves it pending; the staff member's then gives version 3 and settles it.
        offer.record[buyer ? "buyer_accepted" : "provider_accepted"] = true;
        if (replacementAccepted(offer.record, "buyer_accepted") && replacementAccepted(offer.record, "provider_accepted")) {
            const std::optional<CompanionStore::StoredBooking> booking = m_bookings.storedBooking(offer.bookingId);
            // The booking's status is read at the moment of the second acceptance, since the
            // service may have started after the offer was made. A missing booking takes the other
            // branch, where the move throws.
            const bool underWay = booking && replacementText(booking->record, "status") == u"IN_SERVICE";
            if (underWay) {
                // The handover must happen before the service ends.
                offer.record["status"] = json::utf8(kReady);
                // This replaces the deadline for answering, so the loader now lets the ready offer
                // lapse at the end of the service.
                offer.record["expires_at"] = replacementValue(booking->record, "end_at");
            } else {
                offer.record["status"] = json::utf8(kCommitted);
                moveBooking(offer, nowMs);
            }
        }
    }
    offer.record["version"] = offer.record.value("version", 0) + 1;
    save(offer);
    return present(offer, userId);
}

// Issues the code that the buyer shows to the new staff member. The expected version is the
// booking's, not the offer's.
Json CompanionReplacementStore::handoverCode(
    qint64 userId, const QString &bookingId, qint64 expectedBookingVersion, const QString &offerId, qint64 nowMs)
{
    const std::optional<CompanionStore::StoredBooking> booking = m_bookings.storedBooking(bookingId);
    if (!booking || booking->buyerId != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    std::optional<Offer> found = load(offerId, nowMs);
    if (!found || found->bookingId != bookingId)
        throw replacementGone();
    if (booking->record.value("version", 0) != expectedBookingVersion)
        throw ApiError::conflict(40904, QStringLiteral("预约信息已更新，请刷新后重试"));
    if (found->status() != kReady)
        throw replacementClosed();
    const QString code = secrets::randomDigits(6);
    const qint64 expiresAt = nowMs + kCodeMs;
    // The digest alone is stored, so the plain code can be given out just in this answer. A
    // further request overwrites it, and the earlier code stops working.
    found->record["handover_code"] = json::utf8(secrets::digest(code));
    found->record["handover_code_expires_at"] = expiresAt;
    // The offer's version stays as it was, so the new staff member's copy of the offer is still
    // current for the handover.
    save(*found);
    return Json { { "code", json::utf8(code) }, { "expires_at", json::utf8(times::iso(expiresAt)) } };
}

// Completes a ready offer with the buyer's code: the new staff member alone can do this, and the
// booking moves in the same call.
Json CompanionReplacementStore::handover(
    qint64 userId, const QString &id, qint64 expectedVersion, const QString &code, qint64 nowMs)
{
    std::optional<Offer> found = load(id, nowMs);
    if (!found || (userId != found->buyerId && userId != found->newProviderId && userId != found->oldProviderId))
        throw replacementGone();
    Offer &offer = *found;
    if (userId != offer.newProviderId || offer.status() != kReady)
        throw replacementClosed();
    if (offer.record.value("version", 0) != expectedVersion)
        throw ApiError::conflict(40904, QStringLiteral("替换信息已更新，请刷新后重试"));
    const QString stored = replacementText(offer.record, "handover_code");
    const qint64 codeExpiresAt = offer.record.value("handover_code_expires_at", qint64(0));
    // Empty means that no code has been issued. Spaces around the entered code are ignored, and a
    // code whose expiry equals the current millisecond is already too old.
    if (stored.isEmpty() || stored != secrets::digest(code.trimmed()) || codeExpiresAt <= nowMs)
        throw ApiError::conflict(40968, QStringLiteral("交接码错误或已过期，请让现场用户重新出示"));
    offer.record["status"] = json::utf8(kCommitted);
    // The code has done its work, so its digest and expiry do not stay in the committed record.
    offer.record.erase("handover_code");
    offer.record.erase("handover_code_expires_at");
    offer.record["version"] = offer.record.value("version", 0) + 1;
    // The move comes before the save: if it throws, the stored offer is still ready and keeps its
    // code.
    moveBooking(offer, nowMs);
    save(offer);
    return present(offer, userId);
}
