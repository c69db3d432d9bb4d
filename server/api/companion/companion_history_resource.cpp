/*
 * Keeps a provider's past service segments and the appeals made against them, both as
 * CompanionRows records told apart by kind. An appeal is stored under its owner and its segment's
 * id, and the appeals are looked up and attached whenever a segment is answered, so the segment
 * record itself does not change. seed() fills the rows from the sample world with times relative
 * to today; the routes then list segments, read one, or add an appeal through appeal(), which
 * allows one pending appeal per segment.
 */
#include "api/companion/companion_history_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_rows.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_wallet.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <algorithm>

namespace {

constexpr const char *kSegmentKind = "history_segment";
constexpr const char *kAppealKind = "history_appeal";
constexpr qint64 kHistoryHourMs = 3600LL * 1000;

// An instant of the sample world: the Beijing day `days` from today at the hour, or null without days.
Json historyInstant(const Json &source, const char *daysKey, qint64 hourMs, qint64 nowMs)
{
    const std::optional<qint64> days = json::integer(source, daysKey);
    if (!days)
        return nullptr;
    // The hour offset may run past midnight: a start at 23:00 plus 120 minutes gives 25 hours,
    // which is 01:00 on the following day.
    return json::utf8(times::iso(CompanionWallet::beijingDayStart(nowMs) + *days * CompanionWallet::kDayMs + hourMs));
}

// Either status means the appeal still awaits a result, and appeal() then refuses another one.
bool historyAppealOpen(const Json &appeal)
{
    const std::string status = appeal.value("status", std::string());
    return status == "open" || status == "review_pending";
}

Json historyAppeals(const CompanionRows &rows, qint64 userId, const QString &segmentId)
{
    Json appeals = Json::array();
    // The key must match the one used when appeals are inserted: kind, owner and segment id.
    for (const CompanionRows::Row &row : rows.all({kAppealKind, userId, segmentId, {}}))
        appeals.push_back(CompanionRows::present(row));
    return appeals;
}

Json historyAnswer(const CompanionRows &rows, const CompanionRows::Row &row)
{
    Json answer = CompanionRows::present(row);
    answer["appeals"] = historyAppeals(rows, row.userId, row.id);
    return answer;
}

} // namespace

void CompanionHistoryResource::seed(CompanionRows &rows, qint64 nowMs)
{
    const Json world = sampleWorld::document(QStringLiteral("companion_history"));
    if (!world.is_object())
        return;
    for (const Json &source : world.value("segments", Json::array())) {
        const qint64 userId = json::integer(source, "user_id").value_or(0);
        // The hour is counted from the start of the Beijing day; a segment without one starts at
        // 10:00.
        const qint64 startHour = source.value("start_hour", 10) * kHistoryHourMs;
        const qint64 duration = source.value("duration_minutes", 60) * 60LL * 1000;
        Json segment = Json::object();
        segment["version"] = 1;
        for (const char *key : {"booking_id", "product_title", "status", "segment_status", "location_name"})
            segment[key] = source.value(key, std::string());
        segment["start_at"] = historyInstant(source, "start_in_days", startHour, nowMs);
        segment["end_at"] = historyInstant(source, "start_in_days", startHour + duration, nowMs);
        // A service that took place is taken to have begun exactly at its planned start.
        segment["service_started_at"] = source.value("service_started", false) ? segment["start_at"] : Json(nullptr);
        const qint64 servedMinutes = source.value("served_minutes", 0);
        // The actual end is counted from the planned start and is independent of the planned
        // duration: start hour 10 with 45 served minutes ends at 10:45. Zero minutes leaves it
        // null.
        segment["service_ended_at"] = servedMinutes > 0
            ? historyInstant(source, "start_in_days", startHour + servedMinutes * 60LL * 1000, nowMs)
            : Json(nullptr);
        segment["provider_income_minor"] = source.value("provider_income_minor", 0);
        segment["allowed_actions"] = source.value("allowed_actions", Json::array());
        const Json startAt = segment["start_at"];
        // Worked out before the segment is moved into the store. A segment without a start day has
        // a null start and sorts as if it were now.
        const qint64 sortAt = startAt.is_string() ? times::parseIso(json::text(startAt)).value_or(nowMs) : nowMs;
        // The id returned by the insert links the appeals below to this segment, also when the
        // sample gives no id.
        const QString id = rows.insert({kSegmentKind, userId, {}, {}}, QStringLiteral("ha-"), sortAt, std::move(segment),
            json::string(source, "id").value_or(QString()));
        // The sample appeals are listed newest first.
        const Json appeals = source.value("appeals", Json::array());
        // Three appeals get the segment's sort time plus 3, 2 and 1 hours in listed order, so the
        // first is the newest and each comes after the segment's own sort time.
        qint64 created = sortAt + static_cast<qint64>(appeals.size()) * kHistoryHourMs;
        for (const Json &given : appeals) {
            Json appeal = Json::object();
            appeal["version"] = 1;
            for (const char *key : {"status", "reason", "resolution"})
                appeal[key] = given.value(key, std::string());
            appeal["created_at"] = json::utf8(times::iso(created));
            rows.insert({kAppealKind, userId, id, {}}, QStringLiteral("hp-"), created, std::move(appeal),
                json::string(given, "id").value_or(QString()));
            created -= kHistoryHourMs;
        }
    }
}

// Empty both for an unknown id and for a segment of another user; the route answers the two alike
// with not found.
std::optional<Json> CompanionHistoryResource::segment(const CompanionRows &rows, qint64 userId, const QString &id)
{
    const std::optional<CompanionRows::Row> row = rows.owned(kSegmentKind, id, userId);
    if (!row)
        return std::nullopt;
    return historyAnswer(rows, *row);
}

// Refuses in a fixed order: unknown segment, empty reason, overlong reason, segment not open to
// appeals, appeal already pending. The row is written only after all of these.
Json CompanionHistoryResource::appeal(CompanionRows &rows, qint64 userId, const QString &id, const QString &reason, qint64 nowMs)
{
    const std::optional<CompanionRows::Row> row = rows.owned(kSegmentKind, id, userId);
    if (!row)
        throw ApiError::notFound(QStringLiteral("服务记录不存在"));
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写申诉说明"));
    // Measured after trimming, so surrounding blanks do not count towards the limit.
    if (trimmed.size() > kReasonLimit)
        throw ApiError::badRequest(QStringLiteral("申诉说明不能超过1900个字"));
    const Json actions = row->record.value("allowed_actions", Json::array());
    if (std::find(actions.begin(), actions.end(), Json("appeal")) == actions.end())
        throw ApiError::conflict(40977, QStringLiteral("本段服务记录暂不支持申诉"));
    // Filing an appeal does not remove "appeal" from the segment's allowed actions, so this loop
    // is what stops a second one. Once the earlier appeal has left the two pending statuses, a new
    // one is accepted.
    for (const Json &existing : historyAppeals(rows, userId, id)) {
        if (historyAppealOpen(existing))
            throw ApiError::conflict(40978, QStringLiteral("本段已有待处理申诉，请等待处理结果"));
    }
    Json appeal = Json::object();
    appeal["version"] = 1;
    appeal["status"] = "open";
    appeal["reason"] = json::utf8(trimmed);
    appeal["resolution"] = "";
    appeal["created_at"] = json::utf8(times::iso(nowMs));
    rows.insert({kAppealKind, userId, id, {}}, QStringLiteral("hp-"), nowMs, std::move(appeal));
    // The segment row read above is still current, and the appeals are read again here, so the
    // answer includes the new one.
    return historyAnswer(rows, *row);
}

void CompanionHistoryResource::registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionRows &rows)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/provider/history"), [&states, &rows](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        Json page = rows.page({kSegmentKind, request.userId(), {}, {}}, request.cursor(), request.limit());
        // The page holds segments only, so each item needs its own lookup of appeals, one per
        // segment on the page.
        for (Json &item : page["items"])
            item["appeals"] = historyAppeals(rows, request.userId(), json::text(item.value("id", std::string())));
        return ApiReply::ok(std::move(page));
    });
    router.addBoth("GET", QStringLiteral("/companion/provider/history/:assignment_id"), [&states, &rows](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        std::optional<Json> found = segment(rows, request.userId(), request.param(QStringLiteral("assignment_id")));
        if (!found)
            throw ApiError::notFound(QStringLiteral("服务记录不存在"));
        return ApiReply::ok(std::move(*found));
    });
    router.addBoth("POST", QStringLiteral("/companion/provider/history/:assignment_id/appeals"),
        [&db, &states, &rows](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            // A missing reason becomes empty text, which appeal() refuses with the same message as
            // a blank one.
            const QString reason = request.optionalText("reason").value_or(QString());
            return CompanionJson::written(db, [&] {
                return appeal(rows, request.userId(), request.param(QStringLiteral("assignment_id")), reason, times::nowMs());
            });
        },
        CompanionJson::kWrite);
}
