/*
 * Keeps a staff member's calendar: lists entries in a time window, adds ranges of available days
 * and removes them again. Entries are JSON rows holding ISO instants, while the dates people pick
 * are Beijing days, so the helpers at the top convert between the two. Sample entries and posted
 * ranges go through the same calendarInsert, which gives them the fields that paging and deletion
 * later read. An entry covers its start but not its end, and the window queries follow the same
 * rule.
 */
#include "api/companion/companion_calendar_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_rows.h"
#include "api/companion/companion_service_states.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace {

constexpr const char *kCalendarKind = "calendar_entry";
constexpr qint64 kCalendarDayMs = 24LL * 3600 * 1000;
constexpr qint64 kCalendarBeijingMs = 8LL * 3600 * 1000;
const QString kCalendarAvailable = QStringLiteral("available");

// The Beijing calendar date of an instant.
QDate calendarBeijingDate(qint64 epochMs)
{
    // Shifting by eight hours and reading the result as UTC gives the Beijing date without a time
    // zone database. For example, 17:00 UTC on 1 May becomes 01:00 on 2 May, so the date is 2 May.
    return QDateTime::fromMSecsSinceEpoch(epochMs + kCalendarBeijingMs, Qt::UTC).date();
}

// 00:00 Beijing time of a date.
qint64 calendarBeijingMidnight(const QDate &date)
{
    // The reverse shift: 2 May begins in Beijing at 16:00 UTC on 1 May.
    return date.startOfDay(Qt::UTC).toMSecsSinceEpoch() - kCalendarBeijingMs;
}

// A day of the sample calendar ("start_day" days from today) at a Beijing clock ("HH:mm").
qint64 calendarSampleInstant(const Json &source, const char *dayKey, const char *clockKey, qint64 nowMs)
{
    const QDate today = calendarBeijingDate(nowMs);
    const QDate day = today.addDays(json::integer(source, dayKey).value_or(0));
    const QTime clock = QTime::fromString(json::string(source, clockKey).value_or(QStringLiteral("00:00")), QStringLiteral("HH:mm"));
    // An unreadable clock falls back to midnight at the start of that day. "24:00" is not a valid
    // QTime, so an entry that runs to midnight needs the next day with "00:00".
    return calendarBeijingMidnight(day) + (clock.isValid() ? clock.msecsSinceStartOfDay() : 0);
}

// Stores one entry and returns its row id. The kind goes both into the row's key and into the
// record, where the delete route reads it. The version starts at 1, the number a delete must then
// quote.
QString calendarInsert(CompanionRows &rows, qint64 userId, const QString &kind, qint64 startMs, qint64 endMs,
    const std::optional<QString> &bookingId, const QString &productTitle)
{
    Json record = Json::object();
    record["kind"] = json::utf8(kind);
    record["status"] = "active";
    record["product_title"] = json::utf8(productTitle);
    record["booking_id"] = bookingId ? Json(json::utf8(*bookingId)) : Json(nullptr);
    record["version"] = 1;
    record["start_at"] = json::utf8(times::iso(startMs));
    record["end_at"] = json::utf8(times::iso(endMs));
    return rows.insert({kCalendarKind, userId, kind, {}}, QStringLiteral("cal-"), startMs, std::move(record));
}

// The instant a query parameter names; a 400 when it is missing or not ISO-8601 with a zone.
qint64 calendarQueryInstant(const ApiRequest &request, const char *key)
{
    const std::optional<QString> text = request.query(QString::fromLatin1(key));
    const std::optional<qint64> instant = text ? times::parseIso(*text) : std::nullopt;
    if (!instant)
        throw ApiError::badRequest(QStringLiteral("查询时间范围无效"));
    return *instant;
}

// A "yyyy-MM-dd" date of the body; a 400 for anything else.
QDate calendarBodyDate(const ApiRequest &request, const char *key)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}\\z"));
    const QString text = request.optionalText(key).value_or(QString());
    // The pattern fixes the shape and QDate checks the day itself: "2024-02-30" matches the
    // pattern but gives an invalid date, so it is refused as well.
    const QDate date = pattern.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid())
        throw ApiError::badRequest(QStringLiteral("请选择有效的日期"));
    return date;
}

// The user's entries that overlap [from, to), earliest start first, one page at a time by an offset cursor.
Json calendarPage(const CompanionRows &rows, qint64 userId, qint64 from, qint64 to, const QString &cursor, int limit)
{
    // The cursor is "o" and one to six digits, as written at the end of this function; an empty
    // one starts at the first entry.
    qsizetype offset = 0;
    if (!cursor.isEmpty()) {
        static const QRegularExpression pattern(QStringLiteral("\\Ao([0-9]{1,6})\\z"));
        const QRegularExpressionMatch match = pattern.match(cursor);
        if (!match.hasMatch())
            throw ApiError::badRequest(QStringLiteral("分页参数无效"));
        offset = match.captured(1).toLongLong();
    }
    std::vector<CompanionRows::Row> found;
    for (CompanionRows::Row &row : rows.all({kCalendarKind, userId, {}, {}})) {
        const std::optional<qint64> start = times::parseIso(json::string(row.record, "start_at").value_or(QString()));
        const std::optional<qint64> end = times::parseIso(json::string(row.record, "end_at").value_or(QString()));
        // Both comparisons are strict, so an entry that ends exactly at from, or starts exactly at
        // to, is left out, while one spanning the whole window is kept. Rows whose start or end
        // cannot be parsed are skipped.
        if (start && end && *start < to && *end > from)
            found.push_back(std::move(row));
    }
    std::sort(found.begin(), found.end(), [](const CompanionRows::Row &a, const CompanionRows::Row &b) {
        // Entries with equal starts fall back to seq. Without that tie-break their order could
        // differ between requests, and a page boundary could repeat or drop one.
        return a.sortAt != b.sortAt ? a.sortAt < b.sortAt : a.seq < b.seq;
    });
    Json items = Json::array();
    for (qsizetype i = offset; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i)
        items.push_back(CompanionRows::present(found[size_t(i)]));
    // With 45 entries and a limit of 20, offset 20 gives the cursor "o40"; offset 40 returns five
    // items, next is 45, and the cursor is empty. An offset past the end gives an empty page and
    // no cursor.
    const qsizetype next = offset + qsizetype(items.size());
    return ApiReply::page(std::move(items), next < qsizetype(found.size()) ? QStringLiteral("o%1").arg(next) : QString());
}

} // namespace

void CompanionCalendarResource::seed(CompanionRows &rows, qint64 nowMs)
{
    const Json world = sampleWorld::document(QStringLiteral("companion_calendar"));
    if (!world.is_object() || !world.contains("entries"))
        return;
    for (const Json &source : world["entries"]) {
        const std::optional<QString> bookingId = json::string(source, "booking_id");
        // An entry without a kind is stored as available, which also makes it removable through
        // the delete route.
        calendarInsert(rows, json::integer(source, "user_id").value_or(0),
            json::string(source, "kind").value_or(kCalendarAvailable), calendarSampleInstant(source, "start_day", "start", nowMs),
            calendarSampleInstant(source, "end_day", "end", nowMs), bookingId,
            json::string(source, "product_title").value_or(QString()));
    }
}

void CompanionCalendarResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionRows &rows)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/provider/calendar"), [&states, &rows](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        const qint64 from = calendarQueryInstant(request, "from");
        const qint64 to = calendarQueryInstant(request, "to");
        // A window of exactly kMaxWindowDays is still accepted; an empty or reversed one is not.
        if (to <= from || to - from > kMaxWindowDays * kCalendarDayMs)
            throw ApiError::badRequest(QStringLiteral("查询时间范围无效"));
        return ApiReply::ok(calendarPage(rows, request.userId(), from, to, request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/provider/calendar/date-ranges"),
        [&db, &states, &rows](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const QDate start = calendarBodyDate(request, "start_date");
            const QDate end = calendarBodyDate(request, "end_date");
            if (end < start)
                throw ApiError::badRequest(QStringLiteral("结束日期不能早于开始日期"));
            // The clock is read once, so the past check and the limit ahead count from the same
            // Beijing day even if midnight passes meanwhile.
            const qint64 now = times::nowMs();
            const QDate today = calendarBeijingDate(now);
            if (start < today)
                throw ApiError::badRequest(QStringLiteral("不能设置今天之前的日期"));
            if (end > today.addDays(kMaxDaysAhead))
                throw ApiError::badRequest(QStringLiteral("只能设置一年内的可接日期"));
            return CompanionJson::written(db, [&] {
                // Both dates are inclusive for the caller, so the stored end is midnight after the
                // last day. 1 May to 3 May runs until 4 May 00:00 in Beijing, and a range with
                // equal dates covers one full day.
                const QString id = calendarInsert(rows, request.userId(), kCalendarAvailable,
                    calendarBeijingMidnight(start), calendarBeijingMidnight(end.addDays(1)), std::nullopt, QString());
                return CompanionRows::present(*rows.find(kCalendarKind, id));
            });
        },
        CompanionJson::kWrite);
    router.addBoth("DELETE", QStringLiteral("/companion/provider/calendar/:entry_id"),
        [&db, &states, &rows](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            const qint64 expected = request.requireInteger("expected_version");
            // The checks run in order: the lookup by owner, then the kind, then the version.
            // Another user's entry is therefore not found, and a booked one is a conflict even
            // when the version matches. They sit in the same callback as the removal, so what is
            // removed is the row just checked.
            return CompanionJson::written(db, [&] {
                const std::optional<CompanionRows::Row> row
                    = rows.owned(kCalendarKind, request.param(QStringLiteral("entry_id")), request.userId());
                if (!row)
                    throw ApiError::notFound(QStringLiteral("排期记录不存在"));
                if (json::string(row->record, "kind").value_or(QString()) != kCalendarAvailable)
                    throw ApiError::conflict(40991, QStringLiteral("已有预约不能从排期中移除"));
                // A record without a version reads as 0. An entry stored by calendarInsert carries
                // 1, so expected_version 1 removes it and 2 is answered as stale.
                if (json::integer(row->record, "version").value_or(0) != expected)
                    throw ApiError::stale(QStringLiteral("排期已更新，请刷新后重试"));
                rows.remove(kCalendarKind, row->id);
                return Json::object();
            });
        },
        CompanionJson::kWrite);
}
