/*
 * Stores time-limited activities and answers one detail route for them. Seeding turns day offsets
 * from the sample world into absolute millisecond times, and the detail answer compares those with
 * the clock on each request, so the state is worked out rather than stored. The answer also draws
 * on the content_topics and posts tables, which this module reads but does not create.
 */
#include "api/activity/activity_module.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"
#include "world/sample_pictures.h"

namespace {

constexpr qint64 kActivityDayMs = 24LL * 3600 * 1000;

} // namespace

void ActivityModule::createSchema(ServerContext &context)
{
    // topics and rules hold JSON arrays as text, which the detail answer reads back whole.
    // participation_topic_id is a separate copy of one topic's id and stays NULL when no topic
    // qualifies.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS activities (id INTEGER PRIMARY KEY, title TEXT NOT NULL,"
        " summary TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', cover_path TEXT NOT NULL DEFAULT '',"
        " starts_at INTEGER NOT NULL, ends_at INTEGER NOT NULL, participation_topic_id INTEGER,"
        " topics TEXT NOT NULL DEFAULT '[]', rules TEXT NOT NULL DEFAULT '[]');");
}

void ActivityModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = times::nowMs();
    for (const Json &activity : world.value("activities", Json::array())) {
        const qint64 id = json::integer(activity, "id").value_or(0);
        const Json cover = activity.value("cover", Json::object());
        const QString title = json::string(activity, "title").value_or(QString());
        const QString coverPath = samplePictures::scene(context.media, QStringLiteral("activity-%1").arg(id),
            picturePainter::sceneNamed(json::string(cover, "scene").value_or(QString())), 1200, 660, title);
        qint64 participation = 0;
        // The first topic with the role "participation" and a nonzero id wins, and a topic without
        // a role counts as one. For ids 5 (another role), 8 (no role) and 9 (participation) the
        // result is 8.
        for (const Json &topic : activity.value("topics", Json::array())) {
            if (topic.value("role", std::string("participation")) == "participation" && participation == 0)
                participation = json::integer(topic, "id").value_or(0);
        }
        // Offsets count from the moment of seeding, and negative ones lie in the past. Without
        // either field an activity started 7 days ago (604,800,000 ms) and ends in 30 days, so it
        // is active right after seeding.
        context.db.run("INSERT INTO activities (id, title, summary, content, cover_path, starts_at, ends_at,"
                       " participation_topic_id, topics, rules) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            id, title, json::string(activity, "summary").value_or(QString()),
            json::string(activity, "content").value_or(QString()), coverPath,
            now + json::integer(activity, "starts_in_days").value_or(-7) * kActivityDayMs,
            now + json::integer(activity, "ends_in_days").value_or(30) * kActivityDayMs,
            participation > 0 ? std::optional<qint64>(participation) : std::nullopt, activity.value("topics", Json::array()),
            activity.value("rules", Json::array()));
    }
}

void ActivityModule::registerRoutes(ServerContext &context)
{
    context.router.add("GET", v1(QStringLiteral("/activities/:activity_id")),
        [this, &context](ApiRequest &request) { return detail(context, request); }, {RouteAccess::OptionalUser});
}

ApiReply ActivityModule::detail(ServerContext &context, ApiRequest &request) const
{
    const qint64 id = request.idParam(QStringLiteral("activity_id"));
    Database &db = context.db;
    const std::optional<SqlRow> row = db.row(
        "SELECT id, title, summary, content, cover_path, starts_at, ends_at, topics, rules FROM activities WHERE id = ?", id);
    if (!row)
        throw ApiError::notFound(QStringLiteral("活动不存在或已下线"));
    const qint64 now = times::nowMs();
    const qint64 starts = row->integer("starts_at");
    const qint64 ends = row->integer("ends_at");
    // Both ends are inclusive: a request at exactly starts_at or ends_at still finds the activity
    // active.
    const char *lifecycle = now < starts ? "upcoming" : (now > ends ? "ended" : "active");

    Json data = Json::object();
    data["id"] = id;
    data["title"] = json::utf8(row->text("title"));
    data["summary"] = json::utf8(row->text("summary"));
    data["content"] = json::utf8(row->text("content"));
    data["cover_url"] = json::utf8(context.absoluteUrl(row->text("cover_path")));
    data["starts_at"] = json::utf8(times::iso(starts));
    data["ends_at"] = json::utf8(times::iso(ends));
    data["lifecycle_state"] = lifecycle;
    Json topics = Json::array();
    for (const Json &topic : row->json("topics")) {
        const qint64 topicId = json::integer(topic, "id").value_or(0);
        Json item = Json::object();
        item["id"] = topicId;
        // Names are looked up per request, so a renamed topic shows its new name; a topic with no
        // row keeps its place with an empty name.
        const std::optional<SqlRow> named = db.row("SELECT name FROM content_topics WHERE id = ?", topicId);
        item["name"] = named ? json::utf8(named->text("name")) : std::string();
        item["sort_order"] = json::integer(topic, "sort_order").value_or(0);
        item["role"] = topic.value("role", std::string("participation"));
        topics.push_back(std::move(item));
    }
    data["topics"] = std::move(topics);
    Json rules = Json::array();
    for (const Json &rule : row->json("rules")) {
        Json item = Json::object();
        item["content"] = rule;
        rules.push_back(std::move(item));
    }
    data["rules"] = std::move(rules);
    // A guest skips the query and has no entry. Only a published post counts, so one in another
    // status does not block joining.
    const std::optional<SqlRow> entry = request.userId() > 0
        ? db.row("SELECT id FROM posts WHERE activity_id = ? AND author_id = ? AND status = 'published' LIMIT 1", id,
              request.userId())
        : std::nullopt;
    // The std::string makes == compare the text; two plain char pointers would compare addresses.
    data["can_participate"] = request.userId() > 0 && !entry && std::string(lifecycle) == "active";
    data["current_entry_post_id"] = entry ? Json(entry->integer("id")) : Json(nullptr);
    // The sign-in reason comes first, so a guest is told to sign in even when the activity has
    // already ended.
    if (request.userId() == 0)
        data["participation_block_reason"] = "登录后参与活动";
    else if (std::string(lifecycle) == "upcoming")
        data["participation_block_reason"] = "活动尚未开始";
    else if (std::string(lifecycle) == "ended")
        data["participation_block_reason"] = "活动已结束";
    else
        data["participation_block_reason"] = nullptr;
    return ApiReply::ok(data);
}
