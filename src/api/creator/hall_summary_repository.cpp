/*
 * Fetches short activity summaries for a set of creators and turns them into what the hall shows.
 * The repository checks the session before sending and again after the answer, and gives an empty
 * list when it is no longer usable. A server without the endpoint switches the repository off for
 * good. Decoding is strict about the activity part, which is dropped whole when its core fields
 * are wrong, and ties the login label to its validity. The published label is worked out
 * separately from two instants.
 */
#include "api/creator/hall_summary_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "async/cancel_token.h"
#include "utils/json_read.h"

#include <cmath>

namespace {

constexpr double kHallLoginMaxValidSeconds = 60.0;

// None means that the activity is unknown, which differs from an activity with zero posts.
std::optional<HallActivity> hallActivityFromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json *week = JsonRead::find(json, "published_posts_7d");
    const Json *month = JsonRead::find(json, "published_posts_30d");
    const std::optional<QString> state = JsonRead::stringOrNone(json, "latest_post_state");
    // The order matters: presence and number type are tested before get reads the value. A NaN
    // would pass both comparisons with 0, so the finite test is what stops it.
    if (!week || !month || !week->is_number() || !month->is_number() || week->get<double>() < 0
        || month->get<double>() < 0 || !std::isfinite(week->get<double>()) || !std::isfinite(month->get<double>()))
        return std::nullopt;
    // The state has to be one of these three texts; a missing or new one drops the whole activity,
    // counts included.
    if (!state
        || (*state != QLatin1String("available") && *state != QLatin1String("none")
            && *state != QLatin1String("unavailable")))
        return std::nullopt;
    HallActivity activity;
    // A number that toInt does not accept counts as 0 here and does not drop the activity.
    activity.publishedPosts7d = JsonRead::toInt(*week).value_or(0);
    activity.publishedPosts30d = JsonRead::toInt(*month).value_or(0);
    if (const Json *last = JsonRead::find(json, "last_published_at"); last && !last->is_null())
        activity.lastPublishedAt = Instant::parseIso(JsonRead::textForm(*last));
    activity.latestPostState = *state;
    const Json *latest = JsonRead::find(json, "latest_post");
    // A post sent along with the state "none" or "unavailable" is ignored, so id and title are set
    // only for "available".
    if (latest && latest->is_object() && *state == QLatin1String("available")) {
        activity.latestPostId = JsonRead::toParsedInt(*latest, "id");
        activity.latestPostTitle = JsonRead::optionalText(*latest, "title");
    }
    return activity;
}

} // namespace

HallSummary HallSummary::fromJson(const Json &json)
{
    HallSummary summary;
    const Json *login = JsonRead::find(json, "recent_login");
    if (login && login->is_object()) {
        // An unknown bucket leaves the label unset, and the check at the end then clears the
        // validity as well.
        const std::optional<QString> bucket = JsonRead::stringOrNone(*login, "bucket");
        if (bucket == QStringLiteral("within_15m"))
            summary.recentLoginLabel = QStringLiteral("15分钟内登录");
        else if (bucket == QStringLiteral("within_30m"))
            summary.recentLoginLabel = QStringLiteral("30分钟内登录");
        const Json *valid = JsonRead::find(*login, "valid_for_seconds");
        if (valid && valid->is_number()) {
            const double seconds = valid->get<double>();
            // The limit is applied before the conversion, which also keeps a huge number within
            // the range of the integer. 900 seconds become 60'000'000 microseconds, 0.5 become
            // 500'000.
            if (std::isfinite(seconds) && seconds > 0)
                summary.recentLoginValidFor = std::chrono::microseconds(
                    static_cast<qint64>(std::min(seconds, kHallLoginMaxValidSeconds) * 1'000'000.0));
        }
    }
    if (const Json *activity = JsonRead::find(json, "activity"))
        summary.activity = hallActivityFromJson(*activity);
    if (const Json *creator = JsonRead::find(json, "creator_id"))
        summary.creatorId = JsonRead::lenientParsedInt(*creator);
    // A validity without a label is of no use, and a label without validity must never show.
    if (!summary.recentLoginLabel || summary.recentLoginValidFor < std::chrono::microseconds(1)) {
        // The threshold is one microsecond because the conversion cuts off fractions: 0.0000005
        // seconds is above 0 but ends up as 0 microseconds, and the label goes.
        summary.recentLoginLabel.reset();
        summary.recentLoginValidFor = std::chrono::microseconds(0);
    }
    return summary;
}

// State that a running fetch holds together with the repository. The coroutine takes its own
// pointer, so it can finish after the repository is gone.
struct NetworkHallSummaryRepository::Shared {
    std::function<bool()> sessionUsable;
    // One token serves all fetches and is not renewed, so after cancelAll later requests carry the
    // cancelled token too.
    CancelTokenPtr cancelToken = CancelToken::create();
    // Set once the server answers 404 or 405 and not reset; from then on fetch returns an empty
    // list without a request.
    bool disabled = false;
};

NetworkHallSummaryRepository::NetworkHallSummaryRepository(
    std::shared_ptr<NetworkClient> client, std::function<bool()> sessionUsable)
    : m_client(std::move(client))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->sessionUsable = std::move(sessionUsable);
}

void NetworkHallSummaryRepository::cancelAll()
{
    m_shared->cancelToken->cancel(QStringLiteral("hall session ended"));
}

QCoro::Task<QList<HallSummary>> NetworkHallSummaryRepository::fetch(QList<qint64> creatorIds, bool includeActivity)
{
    // Copied before the first suspension; after the await only this copy is used, not the members.
    const std::shared_ptr<Shared> shared = m_shared;
    if (shared->disabled || !shared->sessionUsable())
        co_return QList<HallSummary>();
    QStringList ids;
    for (const qint64 id : creatorIds)
        ids.append(QString::number(id));
    NetworkRequestArgs args;
    // The ids travel as one parameter: 3 and 8 become "3,8".
    args.queryParameters["creator_ids"] = JsonRead::toStd(ids.join(QLatin1Char(',')));
    args.queryParameters["include_activity"] = includeActivity ? "true" : "false";
    args.cancelToken = shared->cancelToken;
    auto decoder = [](const Json &value) {
        // The root and each item must be objects, and one bad item fails the whole read. Missing
        // "items", or a value that is no list, is just an empty result.
        const Json &data = ApiDecoders::object(value);
        QList<HallSummary> summaries;
        const Json *items = JsonRead::find(data, "items");
        if (!items || !items->is_array())
            return summaries;
        for (const Json &item : *items)
            summaries.append(HallSummary::fromJson(ApiDecoders::object(item)));
        return summaries;
    };
    auto request = m_client->get<QList<HallSummary>>(
        QStringLiteral("/creator-hall-summaries"), std::move(decoder), std::move(args));
    QList<HallSummary> summaries;
    try {
        summaries = co_await std::move(request);
    } catch (const ApiException &error) {
        const std::optional<int> status = error.statusCode();
        // An error without a status code equals neither number and is passed on like other
        // failures.
        if (status != 404 && status != 405)
            throw;
        shared->disabled = true;
        co_return QList<HallSummary>();
    }
    // The session may have ended while the request was under way, and its answer must not reach
    // the next one.
    if (!shared->sessionUsable())
        co_return QList<HallSummary>();
    co_return summaries;
}

std::optional<QString> hallPublishedLabel(Instant publishedAt, Instant now)
{
    const std::chrono::microseconds elapsed = now - publishedAt;
    // Tested on the exact difference, since 30 seconds in the future would be cut to 0 minutes and
    // read as just now.
    if (elapsed.count() < 0)
        return std::nullopt;
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    // Days are tested before hours, and each division rounds down: 90 minutes give 1 hour, 1439
    // give 23 hours, 1440 give 1 day.
    if (minutes >= 24 * 60)
        return QString::number(minutes / (24 * 60)) + QStringLiteral("天前");
    return QString::number(minutes / 60) + QStringLiteral("小时前");
}
