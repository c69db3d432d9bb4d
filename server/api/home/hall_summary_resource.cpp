/*
 * Answers one request about several creators at once: how recently each was active and, if asked,
 * how much they have published. The ids are parsed and checked first, then one query fetches the
 * creators with their last sign-in, and the optional publishing figures take two further queries
 * per creator. The sign-in time is never sent itself, only a coarse bucket with the seconds for
 * which it may be kept.
 */
#include "api/home/hall_summary_resource.h"

#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QStringList>

namespace {

constexpr int kMaxCreators = 50;
constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;

// The bucket of a sign-in `minutes` ago and how long, in seconds (at most 60), it stays true.
Json recentLogin(std::optional<qint64> minutesAgoMs)
{
    Json login = Json::object();
    // The value is in milliseconds despite its name. At 14.5 minutes, 870,000 ms, the bucket is
    // within_15m and valid for (900,000 - 870,000) / 1000 = 30 seconds; at 10 minutes the
    // remaining 300 seconds are capped to 60.
    if (minutesAgoMs && *minutesAgoMs < 15 * kMinuteMs) {
        login["bucket"] = "within_15m";
        login["valid_for_seconds"] = qMin<qint64>(60, (15 * kMinuteMs - *minutesAgoMs) / 1000);
    } else if (minutesAgoMs && *minutesAgoMs < 30 * kMinuteMs) {
        // Exactly 15 minutes lands here, and exactly 30 minutes falls through to "none", as does a
        // creator with no known activity.
        login["bucket"] = "within_30m";
        login["valid_for_seconds"] = qMin<qint64>(60, (30 * kMinuteMs - *minutesAgoMs) / 1000);
    } else {
        login["bucket"] = "none";
        login["valid_for_seconds"] = 0;
    }
    return login;
}

} // namespace

HallSummaryResource::HallSummaryResource(ServerContext &context)
    : m_context(context)
{
}

void HallSummaryResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/creator-hall-summaries")),
        [this](ApiRequest &request) { return summaries(request); }, {RouteAccess::OptionalUser});
}

ApiReply HallSummaryResource::summaries(ApiRequest &request)
{
    QList<qint64> ids;
    // Splitting an empty text still yields one empty part, which is not a number, so a missing
    // creator_ids is refused, and so is a trailing comma.
    for (const QString &text : request.query(QStringLiteral("creator_ids")).value_or(QString()).split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw ApiError::badRequest(QStringLiteral("creator_ids 参数无效"));
        if (!ids.contains(id))
            ids.append(id);
    }
    // Duplicates are already dropped, so "3,3,5" counts as two creators.
    if (ids.size() > kMaxCreators)
        throw ApiError::badRequest(QStringLiteral("一次最多读取 %1 位创作者").arg(kMaxCreators));
    const QString activityText = request.query(QStringLiteral("include_activity")).value_or(QString()).trimmed();
    const bool includeActivity = activityText == QLatin1String("true") || activityText == QLatin1String("1");
    Database &db = m_context.db;
    const qint64 now = times::nowMs();

    Json items = Json::array();
    // The ids travel as a single JSON parameter that json_each unfolds. Unknown ids produce no
    // item and the query sets no order, so a client has to match items by creator_id, not by
    // position.
    for (const SqlRow &row : db.rows(
             "SELECT c.id, c.active_minutes_ago, (SELECT MAX(s.created_at) FROM sessions s WHERE s.user_id = c.id)"
             " AS signed_in_at FROM creators c WHERE c.id IN (SELECT value FROM json_each(?))",
             PostPresenter::idList(ids))) {
        const qint64 id = row.integer("id");
        // The sample world's creators keep a steady presence; a real sign-in counts as well.
        std::optional<qint64> since;
        if (!row.isNull("active_minutes_ago"))
            since = row.integer("active_minutes_ago") * kMinuteMs;
        // The more recent of the two wins: active 40 minutes ago but signed in 5 minutes ago gives
        // 5 minutes. Without a sample value, now serves as an age so large that the sign-in
        // replaces it.
        if (!row.isNull("signed_in_at"))
            since = qMin(since.value_or(now), now - row.integer("signed_in_at"));
        Json item = Json::object();
        item["creator_id"] = id;
        item["recent_login"] = recentLogin(since);
        if (includeActivity) {
            // A comparison is 0 or 1 in SQLite, so SUM counts the posts in each window, and the
            // 7-day posts are part of the 30-day figure too. With no published posts SUM yields
            // NULL, which the checks below turn into 0.
            const std::optional<SqlRow> figures = db.row(
                "SELECT SUM(published_at >= ?) AS week, SUM(published_at >= ?) AS month, MAX(published_at) AS latest"
                " FROM posts WHERE creator_id = ? AND status = 'published'",
                now - 7 * kDayMs, now - 30 * kDayMs, id);
            const std::optional<SqlRow> latest = db.row(
                "SELECT id, title, content FROM posts WHERE creator_id = ? AND status = 'published'"
                " ORDER BY published_at DESC, id DESC LIMIT 1",
                id);
            Json activity = Json::object();
            activity["published_posts_7d"] = figures && !figures->isNull("week") ? figures->integer("week") : 0;
            activity["published_posts_30d"] = figures && !figures->isNull("month") ? figures->integer("month") : 0;
            // The existence of a latest post decides here, because the aggregate query returns a
            // row even for a creator without posts.
            activity["last_published_at"] = latest ? Json(json::utf8(times::iso(figures->integer("latest")))) : Json(nullptr);
            activity["latest_post_state"] = latest ? "available" : "none";
            if (latest) {
                Json post = Json::object();
                post["id"] = latest->integer("id");
                const QString title = latest->text("title");
                // A post without a title is named by a short preview of its content.
                post["title"] = json::utf8(title.isEmpty() ? PostPresenter::preview(latest->text("content"), 24) : title);
                activity["latest_post"] = std::move(post);
            } else {
                activity["latest_post"] = nullptr;
            }
            item["activity"] = std::move(activity);
        }
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["items"] = std::move(items);
    return ApiReply::ok(data);
}
