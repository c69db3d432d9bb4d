/*
 * Turns a buyer's free-form request into a priced quote, and a quote into a booking offered to
 * staff. quote() checks the body against the options loaded by seed() and stores the result;
 * create() and requote() each spend one stored quote through takeQuote() and lay its values into a
 * booking with applyPricing(). revise() and requote() start from ownDemand(), which checks owner,
 * allowed action and version, then change a local copy and write it back with the version raised
 * by one. Money is in hundredths of a yuan and instants are in milliseconds.
 */
#include "api/companion/companion_direct_demand_store.h"

#include "api/companion/companion_claim_store.h"
#include "api/companion/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kDemandMinuteMs = 60LL * 1000;
constexpr qint64 kDemandDayMs = 24LL * 3600 * 1000;
// Beijing time is UTC+8 all year, so a fixed offset is enough to find the local hour.
constexpr qint64 kBeijingMs = 8LL * 3600 * 1000;
// 100000000 / 100 = 1000000 yuan, the upper limit named in quote()'s refusal. applyPricing() reads
// the offer as an int, so the cap must stay below 2147483648.
constexpr qint64 kMaxOfferMinor = 100000000;

const QString kMatching = QStringLiteral("MATCHING");

ApiError demandInvalid(const QString &message)
{
    return ApiError::badRequest(message);
}

// Both bounds are inclusive. A missing key reads as null and is refused just like a string or a
// fraction such as 2.0, so callers need no presence check.
qint64 integerIn(const Json &body, const char *key, qint64 low, qint64 high, const QString &message)
{
    const Json &value = body.value(key, Json());
    if (!value.is_number_integer())
        throw demandInvalid(message);
    const qint64 number = value.get<qint64>();
    if (number < low || number > high)
        throw demandInvalid(message);
    return number;
}

// A missing or non-string value becomes empty text, so the callers' own emptiness checks cover
// absent, wrongly typed and blank input alike.
QString trimmedText(const Json &body, const char *key)
{
    const Json &value = body.value(key, Json());
    return value.is_string() ? json::text(value.get<std::string>()).trimmed() : QString();
}

// A start at least twelve hours away, at 06:00 Beijing time or later in its day.
qint64 demandStart(const Json &body, qint64 nowMs)
{
    const std::optional<qint64> start = times::parseIso(trimmedText(body, "start_at"));
    // An unreadable date is tested first, so the later tests may dereference it. Adding the offset
    // before the modulo gives the Beijing time of day: 22:00 UTC is 22 + 8 = 30, modulo 24 = 6,
    // and passes, while 21:59 UTC gives 05:59 and is refused. The second modulo keeps the result
    // non-negative for instants before 1970.
    if (!start || *start < nowMs + CompanionDirectDemandStore::kLeadMs
        || ((*start + kBeijingMs) % kDemandDayMs + kDemandDayMs) % kDemandDayMs < 6LL * 3600 * 1000)
        throw demandInvalid(QStringLiteral("出行日期需至少提前12小时，且不早于当天06:00（北京时间）"));
    return *start;
}

QString demandNotes(const Json &body)
{
    const QString notes = trimmedText(body, "notes");
    // The size counts UTF-16 units, so an emoji usually takes two of the 1000. Empty notes are
    // accepted.
    if (notes.size() > 1000)
        throw demandInvalid(QStringLiteral("需求备注不能超过1000个字"));
    return notes;
}

void appendDemandEvent(Json &booking, const char *action, qint64 nowMs)
{
    // Indexing a missing key creates it as null, so this covers both an absent list and a value of
    // another type.
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", action }, { "created_at", json::utf8(times::iso(nowMs)) } });
}

// The priced demand laid into the booking: what was asked and the offered price.
void applyPricing(Json &booking, const Json &priced)
{
    // The quote is const here, and a const Json must not be indexed by a missing key. A key added
    // to this list must therefore also be written by quote(), and quotes stored earlier will lack
    // it.
    for (const char *key : { "service_type", "service_label", "location_name", "duration_minutes", "adults", "children",
             "max_adults", "max_children", "rules", "start_at", "end_at" })
        booking[key] = priced[key];
    booking["product_title"] = priced["service_label"];
    const qint64 offer = priced.value("offered_price_minor", 0);
    booking["total_minor"] = offer;
    booking["payable_minor"] = offer;
    // The offer goes to the staff member whole.
    booking["provider_income_minor"] = offer;
    booking["quote_expires_at"] = priced["expires_at"];
    booking["quote_expired"] = false;
}

} // namespace

CompanionDirectDemandStore::CompanionDirectDemandStore(Database &db, const AccountStore &accounts, CompanionStore &bookings)
    : m_db(db)
    , m_accounts(accounts)
    , m_bookings(bookings)
{
}

void CompanionDirectDemandStore::createSchema()
{
    // Used and expired quotes stay in the table: quote() and create() derive new ids from row
    // counts, so deleting rows could make an id repeat.
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_direct_demand_quotes (id TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
              " expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0, record TEXT NOT NULL)");
}

void CompanionDirectDemandStore::seed(const Json &document, qint64 nowMs)
{
    if (!document.is_object())
        return;
    // Without a document the options stay an empty object, and quote() then finds no service and
    // refuses each demand.
    m_options = document.value("options", Json::object());
    for (const Json &source : document.value("bookings", Json::array())) {
        Json booking = m_bookings.sampleBooking(source, m_accounts, nowMs);
        if (booking.is_null())
            continue;
        // A missing or unreadable start falls back to now; the end is then worked out from the
        // duration, 60 minutes if none is given.
        const qint64 start = times::parseIso(json::text(booking.value("start_at", std::string()))).value_or(nowMs);
        booking["end_at"] = json::utf8(times::iso(start + booking.value("duration_minutes", 60) * kDemandMinuteMs));
        m_bookings.insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
}

Json CompanionDirectDemandStore::options() const
{
    return m_options;
}

// Nothing is written until every check has passed. The price is not calculated: the buyer's offer
// becomes both the total and the payable amount.
Json CompanionDirectDemandStore::quote(qint64 userId, const Json &body, qint64 nowMs)
{
    const QString type = trimmedText(body, "service_type");
    Json service;
    // The loop does not stop at a match, so the last of several items with the same type wins.
    for (const Json &item : m_options.value("items", Json::array()))
        if (json::text(item.value("service_type", std::string())) == type)
            service = item;
    if (service.is_null())
        throw demandInvalid(QStringLiteral("请选择服务类型"));
    const QString location = trimmedText(body, "location_name");
    if (location.isEmpty() || location.size() > 160)
        throw demandInvalid(QStringLiteral("请填写服务地点"));
    const qint64 minDuration = m_options.value("min_duration_minutes", 60);
    const qint64 maxDuration = m_options.value("max_duration_minutes", 720);
    const qint64 duration = integerIn(body, "duration_minutes", minDuration, maxDuration,
        QStringLiteral("请输入 %1 至 %2 的整数").arg(minDuration).arg(maxDuration));
    const qint64 start = demandStart(body, nowMs);
    const qint64 adults = integerIn(body, "adults", 1, m_options.value("max_adults", 1), QStringLiteral("出行人数超出服务上限"));
    const qint64 children
        = integerIn(body, "children", 0, m_options.value("max_children", 0), QStringLiteral("出行人数超出服务上限"));
    const qint64 offer = integerIn(body, "offered_price_minor", 1, kMaxOfferMinor,
        QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数"));
    // The values are compared as JSON, type included: the number 2 does not match the text "2". A
    // mismatch is a conflict rather than a bad request, as the buyer has to read the new terms.
    if (body.value("terms_version", Json()) != m_options.value("terms_version", Json()))
        throw ApiError::conflict(40911, QStringLiteral("服务规则已更新，请重新阅读并确认"));

    // Numbered by the rows so far: with three quotes stored, the next is "dq-4".
    const qint64 count = m_db.row("SELECT COUNT(*) AS n FROM companion_direct_demand_quotes")->integer("n");
    Json priced = Json::object();
    priced["id"] = json::utf8(QStringLiteral("dq-%1").arg(count + 1));
    priced["service_type"] = json::utf8(type);
    priced["service_label"] = service.value("service_label", std::string());
    priced["location_name"] = json::utf8(location);
    priced["duration_minutes"] = duration;
    priced["start_at"] = json::utf8(times::iso(start));
    priced["end_at"] = json::utf8(times::iso(start + duration * kDemandMinuteMs));
    priced["adults"] = adults;
    priced["children"] = children;
    priced["max_adults"] = m_options.value("max_adults", 1);
    priced["max_children"] = m_options.value("max_children", 0);
    priced["rules"] = m_options.value("rules", std::string());
    priced["offered_price_minor"] = offer;
    priced["total_minor"] = offer;
    priced["payable_minor"] = offer;
    priced["expires_at"] = json::utf8(times::iso(nowMs + kQuoteMs));
    // The expiry is kept as a number beside the record, so takeQuote() can compare it without
    // parsing the ISO text. The used column starts at its default of 0.
    m_db.run("INSERT INTO companion_direct_demand_quotes (id, user_id, expires_at, record) VALUES (?, ?, ?, ?)",
        json::text(priced["id"]), userId, nowMs + kQuoteMs, priced);
    return priced;
}

// Spends the quote, so callers make their other checks first; otherwise a refused contact or
// version would cost the buyer the quote. Another user's quote is reported as not found.
Json CompanionDirectDemandStore::takeQuote(qint64 userId, const Json &body, qint64 nowMs)
{
    const QString id = trimmedText(body, "quote_id");
    const std::optional<SqlRow> row = m_db.row(
        "SELECT expires_at, used, record FROM companion_direct_demand_quotes WHERE id = ? AND user_id = ?", id, userId);
    if (!row)
        throw ApiError::notFound(QStringLiteral("报价不存在，请重新提交"));
    if (row->integer("used") != 0)
        throw ApiError::conflict(40922, QStringLiteral("该报价已用于发布需求，请重新提交"));
    // The expiry instant itself is already too late: a quote made at T works up to T + 899999 ms.
    if (row->integer("expires_at") <= nowMs)
        throw ApiError::conflict(40921, QStringLiteral("报价已过期，请重新提交"));
    m_db.run("UPDATE companion_direct_demand_quotes SET used = 1 WHERE id = ?", id);
    return row->json("record");
}

Json CompanionDirectDemandStore::create(qint64 userId, const Json &body, qint64 nowMs)
{
    const QString contactName = trimmedText(body, "contact_name");
    if (contactName.isEmpty() || contactName.size() > 50)
        throw demandInvalid(QStringLiteral("请填写联系姓名"));
    const QString contactPhone = trimmedText(body, "contact_phone");
    // Eleven digits starting with 1. The pattern is compiled once and shared by later calls.
    static const QRegularExpression kPhone(QStringLiteral("^1\\d{10}$"));
    if (!kPhone.match(contactPhone).hasMatch())
        throw demandInvalid(QStringLiteral("请填写有效手机号"));
    const QString notes = demandNotes(body);
    const Json priced = takeQuote(userId, body, nowMs);

    // Counted after takeQuote(), so this quote is included and the first one spent gives 100 + 1,
    // "cb-66101". requote() spends quotes too, so booking numbers may skip.
    const qint64 published = m_db.row("SELECT COUNT(*) AS n FROM companion_direct_demand_quotes WHERE used = 1")->integer("n");
    Json booking = Json::object();
    booking["id"] = json::utf8(QStringLiteral("cb-66%1").arg(100 + published));
    booking["source_kind"] = "direct_demand_v1";
    booking["pricing_mode"] = "buyer_offer_v1";
    booking["workflow"] = "scheduled_service_v1";
    booking["product_id"] = "";
    booking["timezone"] = "Asia/Shanghai";
    booking["cover_image_url"] = "";
    booking["version"] = 1;
    booking["status"] = json::utf8(kMatching);
    booking["viewer_role"] = "buyer";
    booking["provider_name"] = "";
    booking["provider_user_id"] = nullptr;
    booking["provider_profile"] = nullptr;
    applyPricing(booking, priced);
    booking["hold_expired"] = false;
    booking["has_open_dispute"] = false;
    booking["status_reason"] = "";
    booking["cancellation_reason"] = "";
    booking["paid_minor"] = nullptr;
    booking["refunded_minor"] = nullptr;
    booking["pending_refund_minor"] = nullptr;
    // 43200000 / 60000 = 720 minutes, the twelve hours demandStart() enforces.
    booking["advance_minutes"] = kLeadMs / kDemandMinuteMs;
    booking["notes"] = json::utf8(notes);
    booking["contact_name"] = json::utf8(contactName);
    booking["contact_phone"] = json::utf8(contactPhone);
    // ownDemand() checks this list, so it decides which write the buyer may make next.
    booking["allowed_actions"] = Json::array({ "revise" });
    booking["review"] = nullptr;
    booking["disputes"] = Json::array();
    booking["payment_attempts"] = Json::array();
    booking["refunds"] = Json::array();
    booking["events"] = Json::array();
    appendDemandEvent(booking, "created", nowMs);
    m_bookings.insertBooking(booking, userId);
    CompanionClaimStore::offer(m_db, m_accounts, booking, userId);
    return booking;
}

// Returns a copy of the stored record, so a caller's changes last only once it calls
// updateBooking(). A booking of another buyer is reported as not found, which does not reveal that
// it exists.
Json CompanionDirectDemandStore::ownDemand(qint64 userId, const QString &bookingId, const char *action, const Json &body) const
{
    const std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(bookingId);
    if (!stored || stored->buyerId != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    const Json &booking = stored->record;
    const Json allowed = booking.value("allowed_actions", Json::array());
    if (booking.value("source_kind", std::string()) != "direct_demand_v1"
        || std::find(allowed.begin(), allowed.end(), Json(action)) == allowed.end()) {
        if (std::string(action) == "revise")
            throw ApiError::conflict(40995, QStringLiteral("仅待匹配的需求可以修改"));
        throw ApiError::conflict(40996, QStringLiteral("当前需求无需重新发布"));
    }
    // Guards against overwriting a newer change: if the stored version is 3 and the client sends
    // 2, the write is refused. A missing or non-integer version gets the same conflict.
    const Json &expected = body.value("expected_version", Json());
    if (!expected.is_number_integer() || expected.get<qint64>() != booking.value("version", 0))
        throw ApiError::conflict(40904, QStringLiteral("需求信息已更新，请刷新后重试"));
    return booking;
}

// Service, place, duration and price stay as quoted. The people limits come from the booking,
// which holds those of its quote, not from the current options. A refusal midway leaves the stored
// booking untouched, since only the local copy has changed.
Json CompanionDirectDemandStore::revise(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    Json booking = ownDemand(userId, bookingId, "revise", body);
    const qint64 start = demandStart(body, nowMs);
    booking["adults"] = integerIn(body, "adults", 1, booking.value("max_adults", 1), QStringLiteral("出行人数超出服务上限"));
    booking["children"]
        = integerIn(body, "children", 0, booking.value("max_children", 0), QStringLiteral("出行人数超出服务上限"));
    booking["notes"] = json::utf8(demandNotes(body));
    booking["start_at"] = json::utf8(times::iso(start));
    booking["end_at"] = json::utf8(times::iso(start + booking.value("duration_minutes", 60) * kDemandMinuteMs));
    booking["version"] = booking.value("version", 0) + 1;
    appendDemandEvent(booking, "revised", nowMs);
    m_bookings.updateBooking(booking);
    // Only an existing open request is refreshed, so a revision never creates one; seed(), for
    // instance, stores its bookings without an offer.
    if (m_db.row("SELECT id FROM companion_staff_requests WHERE id = ?", bookingId))
        CompanionClaimStore::offer(m_db, m_accounts, booking, userId);
    return booking;
}

// Replaces the whole demand with the new quote's values but keeps id, contact details and notes.
// ownDemand() runs before takeQuote(), so a refused action or stale version does not spend the
// quote.
Json CompanionDirectDemandStore::requote(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    Json booking = ownDemand(userId, bookingId, "requote", body);
    const Json priced = takeQuote(userId, body, nowMs);
    applyPricing(booking, priced);
    booking["status"] = json::utf8(kMatching);
    booking["allowed_actions"] = Json::array({ "revise" });
    booking["version"] = booking.value("version", 0) + 1;
    appendDemandEvent(booking, "requoted", nowMs);
    m_bookings.updateBooking(booking);
    CompanionClaimStore::offer(m_db, m_accounts, booking, userId);
    return booking;
}
