/*
 * Turns a buyer's request into a priced quote, and a quote into a booking that waits for staff.
 * Both kinds of quote pass through slot and savedQuote; create and requote then share usableQuote
 * and bookingFromQuote, which writes the booking, offers it to staff, marks the quote used and
 * locks its coupon. Quotes, bookings and coupons live in the database, and the caller hands in the
 * time. createSchema has to run first, since quotes and booking numbers need its two tables.
 */
#include "api/companion/companion_reserve_store.h"

#include "api/companion/companion_claim_store.h"
#include "api/companion/companion_rows.h"
#include "api/companion/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kReserveDayMs = 24LL * 3600 * 1000;
// Beijing stays at UTC+8 all year, so a fixed shift is enough to find its midnight.
constexpr qint64 kReserveBeijingMs = 8LL * 3600 * 1000;
// bookingFromQuote stores this status and revise insists on it, so the two must keep using the
// same text.
const QString kWaiting = QStringLiteral("MATCHING");

// 22:00 Beijing on the day `days` from now.
qint64 reserveAdmissionEnd(qint64 nowMs, qint64 days)
{
    // Shifting to Beijing time before the integer division rounds down to the Beijing day;
    // shifting back gives its midnight in UTC. With nowMs 0, which is 08:00 in Beijing, midnight
    // is -28800000, and with 0 days the result is 50400000, 22:00 on that day.
    const qint64 midnight = (nowMs + kReserveBeijingMs) / kReserveDayMs * kReserveDayMs - kReserveBeijingMs;
    return midnight + days * kReserveDayMs + 22LL * 3600 * 1000;
}

// A field that yields no string and one holding only blanks both come out empty, so callers need a
// single test.
QString reserveText(const Json &object, const char *key)
{
    return json::string(object, key).value_or(QString()).trimmed();
}

// An integer of the body; a text or a fraction is refused like a missing one.
qint64 reserveCount(const Json &body, const char *key, const QString &message)
{
    const Json &value = body.value(key, Json());
    const std::optional<qint64> count = json::exactInteger(value);
    if (!count)
        throw ApiError::badRequest(message);
    return *count;
}

qint64 reserveStart(const Json &body)
{
    const std::optional<qint64> start = times::parseIso(reserveText(body, "start_at"));
    if (!start)
        throw ApiError::badRequest(QStringLiteral("请选择出行时间"));
    return *start;
}

// Optimistic locking: a client that read version 3 must send 3, and is refused once another change
// has made it 4. A booking stored without a version counts as 0.
void reserveRequireVersion(const Json &booking, const Json &body)
{
    if (booking.value("version", 0) != reserveCount(body, "expected_version", QStringLiteral("请求参数错误")))
        throw ApiError::conflict(40904, QStringLiteral("预约信息已更新，请刷新后重试"));
}

// A booking without the list allows nothing, and entries that are not strings are skipped.
bool reserveAllows(const Json &booking, const char *action)
{
    for (const Json &item : booking.value("allowed_actions", Json::array())) {
        if (item.is_string() && item.get<std::string>() == action)
            return true;
    }
    return false;
}

// At least one adult is required, so children cannot be booked alone. A missing limit counts as 0:
// without max_adults every request is refused, without max_children any child is. revise passes a
// booking here instead of a product, so the booking has to carry the same two limits.
void reservePeople(const Json &product, qint64 adults, qint64 children)
{
    if (adults < 1 || adults > product.value("max_adults", 0) || children < 0 || children > product.value("max_children", 0))
        throw ApiError::badRequest(QStringLiteral("出行人数超出当前服务上限"));
}

} // namespace

CompanionReserveStore::CompanionReserveStore(
    Database &db, CompanionRows &rows, CompanionStore &bookings, const AccountStore &accounts)
    : m_db(db)
    , m_rows(rows)
    , m_bookings(bookings)
    , m_accounts(accounts)
{
}

// The bookings table only hands out numbers for nextBookingId; the bookings themselves go to the
// booking store. A quote's price, expiry and used mark sit together in its JSON record.
void CompanionReserveStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_reserve_quotes (id TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
              " record TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS companion_reserve_bookings (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
              " booking_id TEXT NOT NULL)");
}

// Products and coupons must be stored before this runs, because it only amends the ones it finds;
// coupon ids without a row are skipped.
void CompanionReserveStore::seed(const Json &document, qint64 nowMs)
{
    if (!document.is_object())
        return;
    const qint64 admission = reserveAdmissionEnd(nowMs, document.value("admission_days", 60));
    for (const SqlRow &row : m_db.rows("SELECT id, record FROM companion_products")) {
        Json product = row.json("record");
        // A product that already has an admission time keeps it, so running the seed again does
        // not push the date out.
        if (product.value("admission_verified_until", Json()).is_string())
            continue;
        product["admission_verified_until"] = json::utf8(times::iso(admission));
        m_db.run("UPDATE companion_products SET record = ? WHERE id = ?", product, row.text("id"));
    }
    // Coupons of the benefits' sample world bound to one product.
    const Json bound = document.value("coupon_products", Json::object());
    for (auto it = bound.begin(); it != bound.end(); ++it) {
        std::optional<CompanionRows::Row> coupon = m_rows.find(companionKind::coupon, json::text(it.key()));
        if (!coupon || !it->is_string())
            continue;
        coupon->record["product_id"] = *it;
        m_rows.save(*coupon);
    }
    for (const Json &source : document.value("bookings", Json::array())) {
        const Json booking = m_bookings.sampleBooking(source, m_accounts, nowMs);
        // A source from which no booking object could be built is left out instead of stopping the
        // seed.
        if (booking.is_object())
            m_bookings.insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
}

// The first failing check decides the text: status, expiry, product, then threshold. quote and
// create both ask here with the total before the discount, so a coupon is judged the same way at
// both moments.
QString CompanionReserveStore::couponRefusal(const Json &coupon, const QString &productId, qint64 totalMinor, qint64 nowMs)
{
    if (json::text(coupon.value("status", std::string())) != QLatin1String("available"))
        return QStringLiteral("该服务券当前不可使用");
    // A missing or unreadable expiry refuses the coupon instead of making it endless, and one that
    // expires exactly now has already expired.
    const std::optional<qint64> expires = times::parseIso(json::text(coupon.value("expires_at", Json()).is_string()
            ? coupon["expires_at"].get<std::string>() : std::string()));
    if (!expires)
        return QStringLiteral("服务券有效期待核验，暂不可使用");
    if (*expires <= nowMs)
        return QStringLiteral("服务券已过期");
    // A coupon without a bound product fits any product.
    const QString bound = json::text(coupon.value("product_id", std::string()));
    if (!bound.isEmpty() && bound != productId)
        return QStringLiteral("服务券不适用于当前套餐");
    if (totalMinor < coupon.value("min_order_minor", 0))
        return QStringLiteral("未达到服务券使用门槛");
    return {};
}

CompanionReserveStore::Slot CompanionReserveStore::slot(const Json &product, const Json &body, qint64 nowMs)
{
    const qint64 start = reserveStart(body);
    // The earliest moment itself is accepted: with 120 advance minutes at 10:00, a start at 12:00
    // passes and one at 11:59 does not.
    const qint64 earliest = nowMs + product.value("advance_minutes", 0) * 60LL * 1000;
    const std::optional<qint64> admission
        = times::parseIso(json::text(product.value("admission_verified_until", Json()).is_string()
                ? product["admission_verified_until"].get<std::string>() : std::string()));
    const qint64 duration = product.value("duration_minutes", 0) * 60LL * 1000;
    // The whole service must end by the admission time, not just begin before it. With admission
    // until 22:00 and a duration of 240 minutes, 18:00 on that day is accepted and 18:01 is not. A
    // product without a readable admission time accepts no start.
    if (start < earliest || !admission || start + duration > *admission)
        throw ApiError::badRequest(QStringLiteral("所选时间已不可预约，请重新选择出行时间"));
    const qint64 adults = reserveCount(body, "adults", QStringLiteral("出行人数超出当前服务上限"));
    const qint64 children = reserveCount(body, "children", QStringLiteral("出行人数超出当前服务上限"));
    reservePeople(product, adults, children);
    return Slot { start, adults, children };
}

Json CompanionReserveStore::quote(qint64 userId, const Json &body, qint64 nowMs)
{
    const QString productId = reserveText(body, "product_id");
    const std::optional<Json> product = m_bookings.product(productId);
    if (!product)
        throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
    const Slot chosen = slot(*product, body, nowMs);
    // Only adults are charged; children count towards the limits but not the price. At 19900 for
    // each adult, two adults and a child come to 39800.
    const qint64 total = product->value("price_minor", 0) * chosen.adults;
    qint64 discount = 0;
    const QString couponId = reserveText(body, "coupon_id");
    if (!couponId.isEmpty()) {
        // The lookup is by owner, so another user's coupon is answered like one that does not
        // exist. The coupon is only checked here and stays available; it is locked once a booking
        // is made.
        const std::optional<CompanionRows::Row> coupon = m_rows.owned(companionKind::coupon, couponId, userId);
        if (!coupon)
            throw ApiError::notFound(QStringLiteral("服务券不存在"));
        const QString refusal = couponRefusal(CompanionRows::present(*coupon), productId, total, nowMs);
        if (!refusal.isEmpty())
            throw ApiError::conflict(40950, refusal);
        // The cap keeps the payable amount from falling below zero: on a total of 39800, a coupon
        // of 5000 leaves 34800 and one of 50000 leaves 0.
        discount = qMin(total, coupon->record.value("discount_minor", 0));
    }
    Json quote = Json::object();
    quote["coupon_id"] = couponId.isEmpty() ? Json(nullptr) : Json(json::utf8(couponId));
    quote["total_minor"] = total;
    quote["payable_minor"] = total - discount;
    return savedQuote(userId, *product, chosen, quote, nowMs);
}

// The buyer's figure is the price for the whole party and is not multiplied by the adults as in
// quote. The product still sets the time window and the limits on people through slot.
Json CompanionReserveStore::demandQuote(qint64 userId, const Json &body, qint64 nowMs)
{
    const std::optional<Json> rule = m_bookings.product(reserveText(body, "pricing_rule_id"));
    if (!rule)
        throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
    // The buyer's offer rests on the rule as they read it, so a rule changed since then has to be
    // read again first.
    if (rule->value("version", 0) != reserveCount(body, "expected_rule_version", QStringLiteral("请求参数错误")))
        throw ApiError::conflict(40904, QStringLiteral("服务规则已更新，请刷新后重试"));
    const qint64 offered = reserveCount(body, "offered_price_minor", kOfferRefusal);
    // The bounds are in minor units: 1 is 0.01 yuan and 100000000 is 1000000 yuan, the range named
    // in the refusal text.
    if (offered < 1 || offered > kMaxOfferMinor)
        throw ApiError::badRequest(kOfferRefusal);
    if (!reserveText(body, "coupon_id").isEmpty())
        throw ApiError::badRequest(QStringLiteral("发布需求暂不支持使用服务券"));
    const Slot chosen = slot(*rule, body, nowMs);
    Json quote = Json::object();
    quote["coupon_id"] = nullptr;
    quote["total_minor"] = offered;
    quote["payable_minor"] = offered;
    // bookingFromQuote recognises an offer by this text being present, so a list price quote must
    // not carry it.
    quote["pricing_mode"] = "buyer_offer_v1";
    quote["pricing_rule_id"] = (*rule)["id"];
    quote["rule_version"] = rule->value("version", 0);
    return savedQuote(userId, *rule, chosen, quote, nowMs);
}

Json CompanionReserveStore::savedQuote(qint64 userId, const Json &product, const Slot &chosen, Json quote, qint64 nowMs)
{
    // The number is one more than the quotes stored so far, which works because used quotes are
    // marked and not deleted. With two quotes stored and a time ending in 12345, the id is
    // cq-653-12345.
    const qint64 seq = m_db.row("SELECT COUNT(*) AS n FROM companion_reserve_quotes")->integer("n") + 1;
    quote["id"] = json::utf8(QStringLiteral("cq-65%1-%2").arg(seq).arg(nowMs % 100000));
    quote["product_id"] = product["id"];
    quote["product_title"] = product["title"];
    quote["start_at"] = json::utf8(times::iso(chosen.start));
    quote["adults"] = chosen.adults;
    quote["children"] = chosen.children;
    quote["expires_at"] = json::utf8(times::iso(nowMs + kQuoteLifetimeMs));
    m_db.run("INSERT INTO companion_reserve_quotes (id, user_id, record) VALUES (?, ?, ?)", json::text(quote["id"]), userId, quote);
    return quote;
}

// Only reads: the used mark is set later by bookingFromQuote, so a request refused after this
// check leaves the quote usable. Another user's quote is answered like a missing one.
Json CompanionReserveStore::usableQuote(qint64 userId, const Json &body, qint64 nowMs) const
{
    const QString id = reserveText(body, "quote_id");
    const std::optional<SqlRow> row
        = m_db.row("SELECT record FROM companion_reserve_quotes WHERE id = ? AND user_id = ?", id, userId);
    if (id.isEmpty() || !row)
        throw ApiError::notFound(QStringLiteral("报价不存在，请重新核算费用"));
    const Json quote = row->json("record");
    if (quote.value("used", false))
        throw ApiError::conflict(40952, QStringLiteral("该报价已用于预约，请重新核算费用"));
    // An unreadable expiry becomes 0 and so counts as lapsed. The quote is no longer valid at the
    // exact millisecond of its expiry.
    if (times::parseIso(json::text(quote.value("expires_at", std::string()))).value_or(0) <= nowMs)
        throw ApiError::conflict(40951, QStringLiteral("报价已过期，请重新核算并确认费用"));
    return quote;
}

QString CompanionReserveStore::nextBookingId()
{
    // The row goes in first so that SQLite picks the number, and the empty booking_id is filled
    // once the id is known. The first row, seq 1, gives cb-65101. AUTOINCREMENT does not hand out
    // a number again, even after rows are deleted.
    m_db.run("INSERT INTO companion_reserve_bookings (booking_id) VALUES ('')");
    const qint64 seq = m_db.row("SELECT MAX(seq) AS n FROM companion_reserve_bookings")->integer("n");
    const QString id = QStringLiteral("cb-65%1").arg(100 + seq);
    m_db.run("UPDATE companion_reserve_bookings SET booking_id = ? WHERE seq = ?", id, seq);
    return id;
}

// Builds the booking in the sample shape from the product, then lays the quote's time and prices
// over it, so the buyer gets what was quoted even if the product's price has changed since.
// Callers must have passed the quote through usableQuote, because nothing here checks its owner,
// expiry or used mark.
Json CompanionReserveStore::bookingFromQuote(qint64 userId, const Json &quote, const QString &contactName,
    const QString &contactPhone, const QString &notes, qint64 nowMs)
{
    const QString id = nextBookingId();
    Json source = Json::object();
    source["id"] = json::utf8(id);
    source["product_id"] = quote["product_id"];
    source["status"] = json::utf8(kWaiting);
    source["buyer_id"] = userId;
    source["adults"] = quote["adults"];
    source["children"] = quote["children"];
    source["notes"] = json::utf8(notes);
    source["contact_name"] = json::utf8(contactName);
    Json booking = m_bookings.sampleBooking(source, m_accounts, nowMs);
    if (!booking.is_object())
        throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
    const qint64 start = times::parseIso(json::text(quote["start_at"].get<std::string>())).value_or(nowMs);
    booking["start_at"] = quote["start_at"];
    // The end is not part of the quote; it follows from the quoted start and the duration the
    // booking carries.
    booking["end_at"] = json::utf8(times::iso(start + booking.value("duration_minutes", 0) * 60LL * 1000));
    booking["total_minor"] = quote["total_minor"];
    booking["payable_minor"] = quote["payable_minor"];
    // A buyer's offer goes to staff whole; a list price leaves the platform its share.
    const bool offer = quote.value("pricing_mode", Json()).is_string();
    if (offer)
        booking["pricing_mode"] = quote["pricing_mode"];
    // The share is taken from the total before the coupon, so a discount does not lower the staff
    // member's income. A list total of 39800 gives 31840 even when the buyer pays 34800; an offer
    // of 39800 gives all 39800. Integer division drops fractions: 19999 gives 15999.
    booking["provider_income_minor"] = offer ? quote.value("total_minor", 0) : quote.value("total_minor", 0) * 8 / 10;
    booking["contact_phone"] = json::utf8(contactPhone);
    booking["quote_id"] = quote["id"];
    booking["coupon_id"] = quote["coupon_id"];
    booking["quote_expires_at"] = quote["expires_at"];
    booking["allowed_actions"] = Json::array({ "revise" });
    booking["events"] = Json::array({ Json { { "action", "created" }, { "created_at", json::utf8(times::iso(nowMs)) } } });
    m_bookings.insertBooking(booking, userId);
    CompanionClaimStore::offer(m_db, m_accounts, booking, userId);
    // Marks the quote as spent, which makes usableQuote refuse a second booking from it.
    Json used = quote;
    used["used"] = true;
    m_db.run("UPDATE companion_reserve_quotes SET record = ? WHERE id = ?", used, json::text(quote["id"]));
    lockCoupon(userId, quote, id);
    return booking;
}

// A quote without a coupon, or whose coupon the user no longer has, leaves nothing to lock and is
// no error.
void CompanionReserveStore::lockCoupon(qint64 userId, const Json &quote, const QString &bookingId)
{
    if (!quote.value("coupon_id", Json()).is_string())
        return;
    std::optional<CompanionRows::Row> coupon
        = m_rows.owned(companionKind::coupon, json::text(quote["coupon_id"].get<std::string>()), userId);
    if (!coupon)
        return;
    coupon->status = QStringLiteral("locked");
    // This is the value that counts: CompanionRows::save fills the status column from the record,
    // not from the row's own field. Once it is no longer "available", couponRefusal turns the
    // coupon down for other bookings.
    coupon->record["status"] = "locked";
    coupon->record["version"] = coupon->record.value("version", 0) + 1;
    coupon->record["booking_id"] = json::utf8(bookingId);
    m_rows.save(*coupon);
}

// All input is checked before bookingFromQuote writes anything, so a bad name, phone number or
// note does not use up the quote.
Json CompanionReserveStore::create(qint64 userId, const Json &body, qint64 nowMs)
{
    const Json quote = usableQuote(userId, body, nowMs);
    const QString name = reserveText(body, "contact_name");
    if (name.isEmpty() || name.size() > 50)
        throw ApiError::badRequest(QStringLiteral("请填写联系姓名"));
    // Anchored so the whole text must match: eleven digits beginning with 1, without spaces or a
    // country prefix.
    static const QRegularExpression phone(QRegularExpression::anchoredPattern(QStringLiteral("1[0-9]{10}")));
    const QString number = reserveText(body, "contact_phone");
    if (!phone.match(number).hasMatch())
        throw ApiError::badRequest(QStringLiteral("请填写有效手机号"));
    const QString notes = reserveText(body, "notes");
    if (notes.size() > 1000)
        throw ApiError::badRequest(QStringLiteral("需求备注不能超过1000个字"));
    // The coupon is checked again because the quote did not reserve it: since then it may have
    // expired or been locked by a booking made from another quote.
    if (quote.value("coupon_id", Json()).is_string()) {
        const std::optional<CompanionRows::Row> coupon
            = m_rows.owned(companionKind::coupon, json::text(quote["coupon_id"].get<std::string>()), userId);
        const QString refusal = coupon ? couponRefusal(CompanionRows::present(*coupon),
                                             json::text(quote["product_id"].get<std::string>()), quote.value("total_minor", 0), nowMs)
                                       : QStringLiteral("服务券不存在");
        if (!refusal.isEmpty())
            throw ApiError::conflict(40950, refusal);
    }
    const Json booking = bookingFromQuote(userId, quote, name, number, notes, nowMs);
    // Answers the booking as the booking store shows it to this buyer, and falls back to the
    // record just built if that read finds nothing.
    return m_bookings.booking(json::text(booking["id"]), userId).value_or(booking);
}

// Gives the stored record, which is the one to change and write back; the view from
// answeredBooking is only for reading the allowed actions.
Json CompanionReserveStore::ownBooking(qint64 userId, const QString &bookingId) const
{
    const std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(bookingId);
    if (!stored || stored->buyerId != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    return stored->record;
}

// If the buyer cannot read the booking, the empty object lists no actions, so reserveAllows
// refuses.
Json CompanionReserveStore::answeredBooking(qint64 userId, const QString &bookingId) const
{
    return m_bookings.booking(bookingId, userId).value_or(Json::object());
}

// The new booking takes its contact details and notes from the old one; time, people and price
// come from the new quote.
Json CompanionReserveStore::requote(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    Json old = ownBooking(userId, bookingId);
    if (!reserveAllows(answeredBooking(userId, bookingId), "requote"))
        throw ApiError::conflict(40961, QStringLiteral("当前预约无需重新核算"));
    reserveRequireVersion(old, body);
    const Json quote = usableQuote(userId, body, nowMs);
    const Json booking = bookingFromQuote(userId, quote, json::text(old.value("contact_name", std::string())),
        json::text(old.value("contact_phone", std::string())), json::text(old.value("notes", std::string())), nowMs);
    // The old booking is closed only after the new one exists, because it records the new id.
    // Raising the version makes requests that still hold the earlier one fail.
    old["status"] = "CLOSED";
    old["status_reason"] = "已按新报价重新预约";
    old["version"] = old.value("version", 0) + 1;
    old["allowed_actions"] = Json::array();
    old["requoted_booking_id"] = booking["id"];
    m_bookings.updateBooking(old);
    // Ends the staff offer of the closed booking; bookingFromQuote has already made one for its
    // successor.
    CompanionClaimStore::closeOffer(m_db, bookingId);
    return m_bookings.booking(json::text(booking["id"]), userId).value_or(booking);
}

Json CompanionReserveStore::revise(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    Json booking = ownBooking(userId, bookingId);
    // Both tests must pass: the stored status must still be waiting, and the view given to the
    // buyer must still list the action.
    if (json::text(booking.value("status", std::string())) != kWaiting
        || !reserveAllows(answeredBooking(userId, bookingId), "revise"))
        throw ApiError::conflict(40962, QStringLiteral("已有人员接单，当前预约不能再修改"));
    reserveRequireVersion(booking, body);
    const qint64 start = reserveStart(body);
    if (start <= nowMs)
        throw ApiError::badRequest(QStringLiteral("所选时间已不可预约，请重新选择出行时间"));
    const qint64 adults = reserveCount(body, "adults", QStringLiteral("出行人数超出当前服务上限"));
    const qint64 children = reserveCount(body, "children", QStringLiteral("出行人数超出当前服务上限"));
    // The limits come from the booking itself, so the product is not looked up again.
    reservePeople(booking, adults, children);
    const QString notes = reserveText(body, "notes");
    if (notes.size() > 1000)
        throw ApiError::badRequest(QStringLiteral("需求备注不能超过1000个字"));
    booking["start_at"] = json::utf8(times::iso(start));
    // The end moves with the start; the duration stays as booked.
    booking["end_at"] = json::utf8(times::iso(start + booking.value("duration_minutes", 0) * 60LL * 1000));
    booking["adults"] = adults;
    booking["children"] = children;
    booking["notes"] = json::utf8(notes);
    booking["version"] = booking.value("version", 0) + 1;
    // Indexing a missing key creates a null entry, so anything but a list is replaced before the
    // event is appended.
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", "revised" }, { "created_at", json::utf8(times::iso(nowMs)) } });
    m_bookings.updateBooking(booking);
    // The offer is made again from the changed record, but only where a staff request exists under
    // this booking's id; an edit does not create the first one.
    if (m_db.row("SELECT id FROM companion_staff_requests WHERE id = ?", bookingId))
        CompanionClaimStore::offer(m_db, m_accounts, booking, userId);
    return m_bookings.booking(bookingId, userId).value_or(booking);
}
