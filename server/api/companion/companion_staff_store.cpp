/*
 * Keeps staff profiles and the requests staff may claim, each as a JSON record beside the columns
 * it is found by. Bookings stay with CompanionStore, which builds the sample ones for seed and
 * supplies the dashboard's counts. apply takes a profile to "pending"; openRequests, openRequest
 * and setAccepting ask for "approved", which apply never grants but a seeded profile can carry.
 * apply and setAccepting each raise the version by one, and setAccepting uses it to notice a
 * caller with an outdated profile.
 */
#include "api/companion/companion_staff_store.h"

#include "api/companion/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

constexpr qint64 kStaffMinuteMs = 60LL * 1000;
constexpr qint64 kStaffDayMs = 24LL * 3600 * 1000;

// The sample's "start_time" ("14:30", Beijing time) in place of the bookings' ten o'clock, and its own
// "duration_minutes" (0: an open end).
void placeSampleTimes(Json &booking, const Json &source)
{
    const qint64 tenOClock = times::parseIso(json::text(booking["start_at"])).value_or(0);
    qint64 start = tenOClock;
    const QString clock = json::string(source, "start_time").value_or(QString());
    // The booking starts at ten, so only the distance from ten is added: "14:30" gives (14 - 10) *
    // 60 + 30 = 270 minutes, "09:15" gives -45. Text without five characters and a colon in the
    // middle leaves the start at ten.
    if (clock.size() == 5 && clock[2] == u':')
        start = tenOClock + ((clock.left(2).toLongLong() - 10) * 60 + clock.mid(3).toLongLong()) * kStaffMinuteMs;
    booking["start_at"] = json::utf8(times::iso(start));
    if (const std::optional<qint64> minutes = json::integer(source, "duration_minutes")) {
        booking["duration_minutes"] = *minutes;
        // Counted from the shifted start: 90 ends an hour and a half after it, while 0 or less
        // leaves the end open as null.
        booking["end_at"] = *minutes > 0 ? Json(json::utf8(times::iso(start + *minutes * kStaffMinuteMs))) : Json(nullptr);
    } else {
        // Without a duration of its own the booking keeps its length, so a two-hour one moved to
        // 14:30 ends at 16:30. start_at is already overwritten at this point, which is why the
        // length is taken from tenOClock.
        const qint64 length = times::parseIso(json::text(booking["end_at"])).value_or(tenOClock) - tenOClock;
        booking["end_at"] = json::utf8(times::iso(start + length));
    }
    for (const char *key : {"product_title", "service_label", "location_name"}) {
        if (source.contains(key))
            booking[key] = source[key];
    }
}

// The length is counted after trimming, in QString's UTF-16 units, and exactly maxLength still
// passes. The label goes into both refusals, so the caller learns which field is meant.
QString staffRequired(const QString &text, const QString &label, int maxLength)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写") + label);
    if (trimmed.size() > maxLength)
        throw ApiError::badRequest(label + QStringLiteral("过长，请精简后再提交"));
    return trimmed;
}

} // namespace

CompanionStaffStore::CompanionStaffStore(Database &db, const AccountStore &accounts, CompanionStore &bookings)
    : m_db(db)
    , m_accounts(accounts)
    , m_bookings(bookings)
{
}

void CompanionStaffStore::createSchema()
{
    // offered_to is one user id, or 0 for a request that every approved staff member may see.
    // start_at repeats the record's start in milliseconds for the day filter and the order.
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_staff_profiles (user_id INTEGER PRIMARY KEY, record TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS companion_staff_requests (id TEXT PRIMARY KEY, offered_to INTEGER NOT NULL,"
              " start_at INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_staff_requests_by_staff ON companion_staff_requests (offered_to, start_at)");
}

// The products must be seeded first: sampleBooking looks them up and answers null for an unknown
// one, and that entry is skipped. Request ids have to be unique, as their insert has no conflict
// clause.
void CompanionStaffStore::seed(const Json &document, qint64 nowMs)
{
    if (!document.is_object())
        return;
    const Json profiles = document.value("profiles", Json::object());
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const qint64 userId = QString::fromStdString(it.key()).toLongLong();
        Json profile = *it;
        // A validity in days is counted from the moment of seeding; the helper key is then erased
        // so that it is not stored.
        if (const std::optional<qint64> days = json::integer(profile, "valid_for_days"))
            profile["valid_until"] = json::utf8(times::iso(nowMs + *days * kStaffDayMs));
        profile.erase("valid_for_days");
        store(userId, profile);
    }
    for (const Json &source : document.value("requests", Json::array())) {
        Json request = m_bookings.sampleBooking(source, m_accounts, nowMs);
        if (request.is_null())
            continue;
        // Has to come before the insert, whose start_at column is read from the request's final
        // start.
        placeSampleTimes(request, source);
        request["viewer_role"] = "provider";
        request["allowed_actions"] = Json::array({"claim"});
        m_db.run("INSERT INTO companion_staff_requests (id, offered_to, start_at, record) VALUES (?, ?, ?, ?)",
            json::text(request["id"]), json::integer(source, "offered_to").value_or(0),
            times::parseIso(json::text(request["start_at"])).value_or(0), request);
    }
    for (const Json &source : document.value("own_orders", Json::array())) {
        Json booking = m_bookings.sampleBooking(source, m_accounts, nowMs);
        if (booking.is_null())
            continue;
        placeSampleTimes(booking, source);
        m_bookings.insertBooking(booking, json::integer(source, "buyer_id").value_or(0));
    }
}

std::optional<Json> CompanionStaffStore::stored(qint64 userId) const
{
    const std::optional<SqlRow> row = m_db.row("SELECT record FROM companion_staff_profiles WHERE user_id = ?", userId);
    if (!row)
        return std::nullopt;
    return row->json("record");
}

void CompanionStaffStore::store(qint64 userId, const Json &profile)
{
    m_db.run("INSERT INTO companion_staff_profiles (user_id, record) VALUES (?, ?)"
             " ON CONFLICT (user_id) DO UPDATE SET record = excluded.record",
        userId, profile);
}

// The keys are picked one by one, so the stored "application" with the real name and identity
// reference stays out of the answer. The avatar is the account's present one; the name is the
// stored display_name, or else the nickname.
Json CompanionStaffStore::profile(qint64 userId) const
{
    const Json saved = stored(userId).value_or(Json::object());
    const std::optional<Account> account = m_accounts.byId(userId);
    Json profile = Json::object();
    profile["user_id"] = json::utf8(QString::number(userId));
    profile["status"] = saved.value("status", std::string("none"));
    profile["version"] = saved.value("version", 0);
    profile["display_name"] = saved.value("display_name", account ? json::utf8(account->nickname) : std::string());
    profile["avatar_url"] = account ? json::utf8(account->avatarPath) : std::string();
    profile["introduction"] = saved.value("introduction", std::string());
    profile["languages"] = saved.value("languages", std::string());
    profile["review_reason"] = saved.value("review_reason", std::string());
    profile["accepting_orders"] = saved.value("accepting_orders", false);
    profile["qualification_mode"] = saved.value("qualification_mode", std::string());
    profile["valid_until"] = saved.value("valid_until", Json(nullptr));
    return profile;
}

bool CompanionStaffStore::isApproved(qint64 userId) const
{
    return stored(userId).value_or(Json::object()).value("status", std::string()) == "approved";
}

Json CompanionStaffStore::dashboard(qint64 userId) const
{
    // A status without bookings is missing from the hash and value() gives 0 for it, so an account
    // without staff bookings gets three zeros.
    const QHash<QString, qint64> byStatus = m_bookings.providerStatusCounts(userId);
    Json counts = Json::object();
    counts["pending_confirmation"] = byStatus.value(QStringLiteral("CANDIDATE_HELD"));
    counts["upcoming"] = byStatus.value(QStringLiteral("BOOKED"));
    counts["in_service"] = byStatus.value(QStringLiteral("IN_SERVICE"));
    Json dashboard = Json::object();
    dashboard["counts"] = std::move(counts);
    return dashboard;
}

CompanionStaffStore::RequestPage CompanionStaffStore::openRequests(
    qint64 userId, const QString &serviceDay, qint64 offset, int limit) const
{
    RequestPage page;
    if (!isApproved(userId))
        return page;
    // An empty or unreadable day becomes (0, 0), and the query takes equal bounds as "no day
    // filter".
    const std::pair<qint64, qint64> day
        = CompanionStore::beijingDay(serviceDay).value_or(std::make_pair(qint64(0), qint64(0)));
    // One row more than the page shows whether another page follows: limit 20 at offset 40 reads
    // up to 21 rows, returns 20 and sets nextOffset to 60. The id settles equal start times, which
    // keeps the order the same from page to page.
    const std::vector<SqlRow> rows = m_db.rows(
        "SELECT record FROM companion_staff_requests WHERE (offered_to = 0 OR offered_to = ?1)"
        " AND (?2 = ?3 OR (start_at >= ?2 AND start_at < ?3)) ORDER BY start_at, id LIMIT ?4 OFFSET ?5",
        userId, day.first, day.second, limit + 1, offset);
    for (size_t i = 0; i < rows.size() && i < size_t(limit); ++i)
        page.items.push_back(rows[i].json("record"));
    if (rows.size() > size_t(limit))
        page.nextOffset = offset + limit;
    return page;
}

std::optional<Json> CompanionStaffStore::openRequest(const QString &id, qint64 userId) const
{
    // The same conditions as in openRequests, so a request that the list would not offer cannot be
    // opened by its id either.
    if (!isApproved(userId))
        return std::nullopt;
    const std::optional<SqlRow> row = m_db.row(
        "SELECT record FROM companion_staff_requests WHERE id = ? AND (offered_to = 0 OR offered_to = ?)", id, userId);
    if (!row)
        return std::nullopt;
    return row->json("record");
}

// Starts from the stored record, so keys that are not set here, such as display_name, survive.
// Nothing is stored until all four texts have passed, and a refused application leaves the profile
// as it was.
Json CompanionStaffStore::apply(qint64 userId, const Application &application, qint64 nowMs)
{
    Json profile = stored(userId).value_or(Json::object());
    const std::string status = profile.value("status", std::string("none"));
    if (status == "pending")
        throw ApiError(409, 40991, QStringLiteral("申请审核中，请耐心等待审核结果"));
    if (status == "approved" || status == "suspended")
        throw ApiError(409, 40992, QStringLiteral("你已是服务人员，无需重复申请"));
    Json sent = Json::object();
    sent["real_name"] = json::utf8(staffRequired(application.realName, QStringLiteral("真实姓名"), 100));
    sent["identity_reference"]
        = json::utf8(staffRequired(application.identityReference, QStringLiteral("已核验身份材料编号"), 100));
    const QString introduction = staffRequired(application.introduction, QStringLiteral("服务介绍"), 1000);
    sent["languages"] = json::utf8(staffRequired(application.languages, QStringLiteral("可服务语言"), 100));
    sent["submitted_at"] = json::utf8(times::iso(nowMs));
    profile["status"] = "pending";
    profile["version"] = profile.value("version", 0) + 1;
    profile["introduction"] = json::utf8(introduction);
    // Has to be copied before sent is moved into the record below.
    profile["languages"] = sent["languages"];
    profile["review_reason"] = "";
    profile["accepting_orders"] = false;
    profile["application"] = std::move(sent);
    store(userId, profile);
    return this->profile(userId);
}

// The version is compared before the status: an account without a profile has version 0, so
// expecting 0 passes the first test and fails on approval. A successful call turns 3 into 4 even
// when the choice stays the same, and another caller still holding 3 gets 409.
Json CompanionStaffStore::setAccepting(qint64 userId, bool accepting, qint64 expectedVersion)
{
    Json profile = stored(userId).value_or(Json::object());
    if (profile.value("version", 0) != expectedVersion)
        throw ApiError(409, 40904, QStringLiteral("人员资料已更新，请刷新后重试"));
    if (profile.value("status", std::string()) != "approved")
        throw ApiError(409, 40993, QStringLiteral("审核通过后才可设置接单状态"));
    profile["accepting_orders"] = accepting;
    profile["version"] = expectedVersion + 1;
    store(userId, profile);
    return this->profile(userId);
}
