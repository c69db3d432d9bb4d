/*
 * Keeps companion products and bookings as JSON records, with the provider, start and status group
 * of a booking copied into columns that its lists filter and sort by. Seeding stores the products
 * first, then builds each sample booking from its product and accounts, placed around the given
 * moment. What depends on the viewer is worked out on reading: bookings and booking set
 * viewer_role and then ask companionBookingRules for allowed_actions, overwriting what the record
 * holds. CompanionStaffStore builds its samples and dashboard on the same methods.
 */
#include "api/companion/companion_store.h"

#include "api/auth/auth_rules.h"
#include "api/companion/companion_booking_rules.h"
#include "core/times.h"
#include "store/account_store.h"
#include "store/database.h"
#include "world/sample_pictures.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// Service starts at ten in the morning, Beijing time, on the day `days` from now.
qint64 serviceStart(qint64 nowMs, qint64 days)
{
    // Adding eight hours before the division makes the day turn at Beijing's midnight, not at
    // UTC's. At 20:00 UTC it is already 04:00 of the next day in Beijing, so one day from now is
    // ten o'clock two UTC dates on, which is 02:00 UTC.
    const qint64 beijing = 8LL * 3600 * 1000;
    const qint64 midnight = (nowMs + beijing) / kDayMs * kDayMs - beijing;
    return midnight + days * kDayMs + 10LL * 3600 * 1000;
}

// Every key is filled even when the source lacks it. bookingRecord reads the shared ones with
// operator[] on a const Json, which needs the key to exist, so a key dropped here breaks the
// bookings.
Json productRecord(const Json &source, MediaStore &media)
{
    Json product = Json::object();
    const QString id = json::string(source, "id").value_or(QString());
    product["id"] = json::utf8(id);
    for (const char *key : {"service_type", "service_label", "location_name"})
        product[key] = source.value(key, std::string());
    product["timezone"] = "Asia/Shanghai";
    product["cover_image_url"] = json::utf8(samplePictures::scene(media, QStringLiteral("companion-") + id,
        picturePainter::sceneNamed(json::string(source, "cover_scene").value_or(QString())), 960, 640));
    product["workflow"] = "scheduled_service_v1";
    product["version"] = 1;
    for (const char *key : {"title", "description", "rules"})
        product[key] = source.value(key, std::string());
    for (const char *key : {"duration_minutes", "price_minor", "max_adults", "max_children", "advance_minutes"})
        product[key] = source.value(key, 0);
    product["admission_verified_until"] = nullptr;
    product["status"] = "on_sale";
    return product;
}

// Numbers under keys ending in "_at" are minutes from now.
void placeRelativeTimes(Json &value, qint64 nowMs)
{
    // Arrays are walked for the objects in them; a bare number in an array has no key and stays a
    // number.
    if (value.is_array()) {
        for (Json &item : value)
            placeRelativeTimes(item, nowMs);
        return;
    }
    if (!value.is_object())
        return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string &key = it.key();
        // A -90 under "created_at" becomes the ISO time an hour and a half before now. The size
        // test comes first because size() - 3 would wrap around on a shorter key. Text under such
        // a key is left alone, so a second pass changes nothing.
        if (it->is_number() && key.size() > 3 && key.compare(key.size() - 3, 3, "_at") == 0)
            *it = json::utf8(times::iso(nowMs + it->get<qint64>() * 60LL * 1000));
        else
            placeRelativeTimes(*it, nowMs);
    }
}

// Builds a booking as its buyer sees it, in layers: what the product says, what follows from the
// source's status, day and accounts, and last the source's own "record", which overrides both.
Json bookingRecord(const Json &source, const Json &product, const AccountStore &accounts, qint64 nowMs)
{
    const qint64 start = serviceStart(nowMs, json::integer(source, "start_in_days").value_or(1));
    const qint64 end = start + product.value("duration_minutes", 60) * 60LL * 1000;
    const QString status = json::string(source, "status").value_or(QStringLiteral("MATCHING"));
    const qint64 providerId = json::integer(source, "provider_id").value_or(0);
    const std::optional<Account> provider = accounts.byId(providerId);
    const std::optional<Account> buyer = accounts.byId(json::integer(source, "buyer_id").value_or(0));
    const qint64 adults = source.value("adults", 1);
    // At least one adult is charged, even when the source says 0, although "adults" keeps the
    // source's number. Two adults at 19900 make 39800.
    const qint64 total = product.value("price_minor", 0) * qMax<qint64>(1, adults);
    // While a booking is matching, a provider named by the source is held back: provider_user_id
    // is null, insertBooking then stores a null provider_id, and the booking stays out of that
    // provider's list unless "record" sets the id.
    const bool matched = status != QLatin1String("MATCHING");
    const bool paid = status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE")
        || status == QLatin1String("AWAITING_COMPLETION") || status == QLatin1String("COMPLETED");

    Json booking = Json::object();
    booking["id"] = source.value("id", std::string());
    booking["source_kind"] = "catalog_v1";
    booking["pricing_mode"] = "list_price_v1";
    for (const char *key : {"service_type", "service_label", "location_name", "timezone", "cover_image_url", "workflow"})
        booking[key] = product[key];
    booking["version"] = 1;
    booking["status"] = json::utf8(status);
    booking["product_title"] = product["title"];
    booking["product_id"] = product["id"];
    booking["viewer_role"] = "buyer";
    booking["provider_name"] = matched && provider ? json::utf8(provider->nickname) : std::string();
    booking["provider_user_id"] = matched && provider ? Json(json::utf8(QString::number(providerId))) : Json(nullptr);
    booking["start_at"] = json::utf8(times::iso(start));
    booking["end_at"] = json::utf8(times::iso(end));
    booking["quote_expired"] = false;
    booking["hold_expired"] = false;
    booking["has_open_dispute"] = false;
    booking["status_reason"] = "";
    booking["cancellation_reason"] = "";
    // For other statuses these three keys are absent, not null, unless the source's "record"
    // brings them.
    if (status == QLatin1String("COMPLETED")) {
        booking["service_started_at"] = json::utf8(times::iso(start));
        booking["service_ended_at"] = json::utf8(times::iso(end));
        booking["completed_at"] = json::utf8(times::iso(end));
    }
    // Null stands for nothing paid. A cancelled booking falls under it as well, so a sample that
    // was paid before has to give the amount in its "record".
    booking["paid_minor"] = paid ? Json(total) : Json(nullptr);
    booking["refunded_minor"] = nullptr;
    booking["pending_refund_minor"] = nullptr;
    booking["adults"] = adults;
    booking["children"] = source.value("children", 0);
    booking["total_minor"] = total;
    booking["payable_minor"] = total;
    // Four fifths of the total, cut to a whole minor unit: 999 gives 7992 / 10 = 799. The
    // multiplication has to come first, since 8 / 10 in integers is 0.
    booking["provider_income_minor"] = total * 8 / 10;
    for (const char *key : {"duration_minutes", "max_adults", "max_children", "advance_minutes"})
        booking[key] = product[key];
    booking["notes"] = source.value("notes", std::string());
    booking["rules"] = product["rules"];
    booking["contact_name"] = source.value("contact_name", std::string());
    booking["contact_phone"] = buyer ? json::utf8(authRules::maskedPhone(buyer->phone)) : std::string();
    booking["allowed_actions"] = Json::array();
    booking["provider_profile"] = matched && provider ? CompanionStore::providerProfile(*provider) : Json(nullptr);
    if (source.contains("review")) {
        Json review = source["review"];
        // Reviews are dated twelve hours after the service ends.
        review["created_at"] = json::utf8(times::iso(end + kDayMs / 2));
        booking["review"] = std::move(review);
    } else {
        booking["review"] = nullptr;
    }
    booking["disputes"] = Json::array();
    booking["payment_attempts"] = Json::array();
    booking["refunds"] = Json::array();
    Json events = Json::array();
    for (const Json &event : source.value("events", Json::array())) {
        Json shown = Json::object();
        shown["action"] = event.value("action", std::string());
        // Counted back from the start of the service: 2 is exactly 48 hours before it, and a
        // missing number is the start itself.
        shown["created_at"] = json::utf8(times::iso(start - event.value("days_before_start", 0) * kDayMs));
        events.push_back(std::move(shown));
    }
    booking["events"] = std::move(events);
    // Has to come last to win over everything above. Each top-level key replaces the whole value
    // and is not merged, so a "refunds" list takes the place of the empty one. The times are
    // placed in a copy because the source is const.
    if (const Json overrides = source.value("record", Json::object()); overrides.is_object()) {
        Json placed = overrides;
        placeRelativeTimes(placed, nowMs);
        for (auto it = placed.begin(); it != placed.end(); ++it)
            booking[it.key()] = *it;
    }
    return booking;
}

} // namespace

// Gives other classes the same "_at" rule for records of their own; the value is changed in place.
void CompanionStore::placeMinutesFromNow(Json &value, qint64 nowMs)
{
    placeRelativeTimes(value, nowMs);
}

// Avatar, name and introduction are the account's. The other values are the same for each
// provider, and the staff profile is not consulted.
Json CompanionStore::providerProfile(const Account &provider)
{
    Json profile = Json::object();
    profile["avatar_url"] = json::utf8(provider.avatarPath);
    profile["display_name"] = json::utf8(provider.nickname);
    profile["introduction"] = json::utf8(provider.bio);
    profile["languages"] = Json::array({"普通话", "英语"});
    profile["qualification_mode"] = "permanent";
    profile["valid_until"] = nullptr;
    profile["review_count"] = 1;
    profile["rating_average"] = 5.0;
    profile["recent_reviews"] = Json::array();
    return profile;
}

CompanionStore::CompanionStore(Database &db)
    : m_db(db)
{
}

void CompanionStore::createSchema()
{
    // provider_id may be null because a booking can exist before anyone takes it. The two indexes
    // match the two queries in bookings, one by buyer and one by provider.
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_products (id TEXT PRIMARY KEY, position INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS companion_bookings (id TEXT PRIMARY KEY, buyer_id INTEGER NOT NULL,"
              " provider_id INTEGER, start_at INTEGER NOT NULL, status_group TEXT NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_bookings_by_buyer ON companion_bookings (buyer_id, start_at);"
              "CREATE INDEX IF NOT EXISTS companion_bookings_by_provider ON companion_bookings (provider_id, start_at)");
}

QString CompanionStore::statusGroupOf(const QString &status, bool openDispute)
{
    // Tested before any status, so a completed booking with an open dispute is listed under
    // "after_sales" and not under "completed".
    if (openDispute)
        return QStringLiteral("after_sales");
    if (status == QLatin1String("MATCHING") || status == QLatin1String("CANDIDATE_HELD"))
        return QStringLiteral("matching");
    if (status == QLatin1String("AWAITING_PAYMENT") || status == QLatin1String("PAYMENT_PENDING"))
        return QStringLiteral("payment");
    if (status == QLatin1String("IN_SERVICE") || status == QLatin1String("AWAITING_COMPLETION"))
        return QStringLiteral("serving");
    if (status == QLatin1String("COMPLETED"))
        return QStringLiteral("completed");
    if (status == QLatin1String("CANCELLED") || status == QLatin1String("CLOSED"))
        return QStringLiteral("closed");
    if (status == QLatin1String("BOOKED") || status == QLatin1String("IN_SERVICE"))
        return QStringLiteral("upcoming");
    // An unknown status belongs to no group, so filtering by a named group does not find the
    // booking.
    return {};
}

// The products must be in the table before the second loop, where sampleBooking looks them up; a
// booking of an unknown product is left out. The product insert has no conflict clause, so a
// repeated id, or a second seeding of the same table, violates the primary key.
void CompanionStore::seed(const Json &world, const AccountStore &accounts, MediaStore &media, qint64 nowMs)
{
    if (!world.is_object())
        return;
    // Counts up in the order of the source, which is the order products answers in.
    qint64 position = 0;
    for (const Json &source : world.value("products", Json::array())) {
        const Json product = productRecord(source, media);
        m_db.run("INSERT INTO companion_products (id, position, record) VALUES (?, ?, ?)", json::text(product["id"]), position++,
            product);
    }
    for (const Json &source : world.value("bookings", Json::array())) {
        const Json booking = sampleBooking(source, accounts, nowMs);
        if (!booking.is_null())
            insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
}

// An unknown product gives a null Json instead of an error, so callers have to test is_null.
// Nothing is stored here, which lets CompanionStaffStore move the times before it stores the
// result.
Json CompanionStore::sampleBooking(const Json &source, const AccountStore &accounts, qint64 nowMs) const
{
    const std::optional<Json> found = product(json::string(source, "product_id").value_or(QString()));
    if (!found)
        return nullptr;
    return bookingRecord(source, *found, accounts, nowMs);
}

void CompanionStore::insertBooking(const Json &booking, qint64 buyerId)
{
    const Json &provider = booking.value("provider_user_id", Json());
    // A booking its buyer already reads under that id (a published demand a staff member now claims) gives way.
    m_db.run("DELETE FROM companion_bookings WHERE id = ?", json::text(booking["id"]));
    // The record carries the provider's id as text and the column as a number; anything but text
    // is stored as null. A start that cannot be read is stored as 0 and so sinks to the end of the
    // lists, which run from the latest start down.
    m_db.run("INSERT INTO companion_bookings (id, buyer_id, provider_id, start_at, status_group, record) VALUES (?, ?, ?, ?, ?, ?)",
        json::text(booking["id"]), buyerId,
        provider.is_string() ? SqlValue(json::text(provider.get<std::string>()).toLongLong()) : SqlValue(nullptr),
        times::parseIso(json::text(booking["start_at"])).value_or(0),
        statusGroupOf(json::text(booking["status"]), false), booking);
}

// Works out the provider, start and group columns again from the record, so a new status or an
// opened dispute moves the booking to its new group. buyer_id is not touched. False means that no
// row has the id; nothing is inserted then.
bool CompanionStore::updateBooking(const Json &booking)
{
    const Json &provider = booking.value("provider_user_id", Json());
    const bool openDispute = booking.value("has_open_dispute", false);
    m_db.run("UPDATE companion_bookings SET provider_id = ?, start_at = ?, status_group = ?, record = ? WHERE id = ?",
        provider.is_string() ? SqlValue(json::text(provider.get<std::string>()).toLongLong()) : SqlValue(nullptr),
        times::parseIso(json::text(booking.value("start_at", std::string()))).value_or(0),
        statusGroupOf(json::text(booking.value("status", std::string())), openDispute), booking,
        json::text(booking.value("id", std::string())));
    return m_db.changes() > 0;
}
// Answers the record as stored, for inner use: no user is checked, and viewer_role and
// allowed_actions are not worked out as in booking. providerId keeps its default while no provider
// is set.
std::optional<CompanionStore::StoredBooking> CompanionStore::storedBooking(const QString &id) const
{
    const std::optional<SqlRow> row
        = m_db.row("SELECT buyer_id, provider_id, record FROM companion_bookings WHERE id = ?", id);
    if (!row)
        return std::nullopt;
    StoredBooking stored;
    stored.record = row->json("record");
    stored.buyerId = row->integer("buyer_id");
    if (!row->isNull("provider_id"))
        stored.providerId = row->integer("provider_id");
    return stored;
}
// Counts the exact status from the record because status_group is too coarse: MATCHING and
// CANDIDATE_HELD share "matching", while the staff dashboard needs CANDIDATE_HELD alone.
QHash<QString, qint64> CompanionStore::providerStatusCounts(qint64 userId) const
{
    QHash<QString, qint64> counts;
    for (const SqlRow &row : m_db.rows("SELECT record FROM companion_bookings WHERE provider_id = ?", userId))
        counts[json::string(row.json("record"), "status").value_or(QString())] += 1;
    return counts;
}

std::optional<std::pair<qint64, qint64>> CompanionStore::beijingDay(const QString &day)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The text must be a real date of exactly ten characters. Callers here turn "nothing" into a
    // list without a day filter.
    if (!date.isValid() || day.size() != 10)
        return std::nullopt;
    // Beijing's midnight is 16:00 UTC of the day before, so the date is read as UTC midnight and
    // moved back eight hours. The end of the pair is the next day's start and is itself excluded
    // by the queries.
    const qint64 start = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() - 8LL * 3600 * 1000;
    return std::make_pair(start, start + kDayMs);
}

Json CompanionStore::products() const
{
    Json items = Json::array();
    for (const SqlRow &row : m_db.rows("SELECT record FROM companion_products ORDER BY position"))
        items.push_back(row.json("record"));
    return items;
}

std::optional<Json> CompanionStore::product(const QString &id) const
{
    const std::optional<SqlRow> row = m_db.row("SELECT record FROM companion_products WHERE id = ?", id);
    if (!row)
        return std::nullopt;
    return row->json("record");
}

CompanionStore::BookingPage CompanionStore::bookings(qint64 userId, const QString &scope, const QString &statusGroup,
    qint64 offset, int limit, const QString &serviceDay) const
{
    // Any scope other than "provider" is read as the buyer's.
    const bool provider = scope == QLatin1String("provider");
    // Without a valid day both bounds are 0, and equal bounds switch the day filter off in the
    // SQL.
    const std::pair<qint64, qint64> day = beijingDay(serviceDay).value_or(std::make_pair(qint64(0), qint64(0)));
    // A column name cannot be bound as a parameter, so there are two texts that differ only in it.
    // Their parameter numbers have to stay the same, as one call below serves both.
    const char *sql = provider
        ? "SELECT record FROM companion_bookings WHERE provider_id = ?1 AND (?2 = '' OR status_group = ?2)"
          " AND (?5 = ?6 OR (start_at >= ?5 AND start_at < ?6)) ORDER BY start_at DESC, id LIMIT ?3 OFFSET ?4"
        : "SELECT record FROM companion_bookings WHERE buyer_id = ?1 AND (?2 = '' OR status_group = ?2)"
          " AND (?5 = ?6 OR (start_at >= ?5 AND start_at < ?6)) ORDER BY start_at DESC, id LIMIT ?3 OFFSET ?4";
    const std::vector<SqlRow> rows = m_db.rows(sql, userId, statusGroup, limit + 1, offset, day.first, day.second);
    BookingPage page;
    // The query asks for limit + 1 rows. With limit 20 a 21st row is not returned, but its
    // presence sets nextOffset to offset + 20; otherwise nextOffset keeps its default.
    for (size_t i = 0; i < rows.size() && i < size_t(limit); ++i) {
        Json booking = rows[i].json("record");
        // The role has to be set first, because the rules on the next line are given it from the
        // booking.
        booking["viewer_role"] = provider ? "provider" : "buyer";
        booking["allowed_actions"] = companionBookingRules::allowedActions(booking, json::text(booking["viewer_role"]));
        page.items.push_back(std::move(booking));
    }
    if (rows.size() > size_t(limit))
        page.nextOffset = offset + limit;
    return page;
}

// An unknown id and a user who has no part in the booking both give nothing, so a caller cannot
// tell the two apart.
std::optional<Json> CompanionStore::booking(const QString &id, qint64 userId) const
{
    const std::optional<SqlRow> row
        = m_db.row("SELECT buyer_id, provider_id, record FROM companion_bookings WHERE id = ?", id);
    if (!row)
        return std::nullopt;
    Json booking = row->json("record");
    // The first match decides: somebody who is both buyer and provider sees the booking as its
    // buyer, and the grants table is asked only when neither fits. That table is not created by
    // createSchema above, yet has to exist by then.
    if (row->integer("buyer_id") == userId)
        booking["viewer_role"] = "buyer";
    else if (!row->isNull("provider_id") && row->integer("provider_id") == userId)
        booking["viewer_role"] = "provider";
    // A friend the buyer named as on-site contact, once they accepted (companion_booking_action_store.cpp).
    else if (m_db.row("SELECT 1 AS found FROM companion_delegate_grants WHERE booking_id = ? AND delegate_id = ? AND status = 'accepted'", id, userId))
        booking["viewer_role"] = "delegate";
    else
        return std::nullopt;
    booking["allowed_actions"] = companionBookingRules::allowedActions(booking, json::text(booking["viewer_role"]));
    return booking;
}
