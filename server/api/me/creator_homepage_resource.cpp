/*
 * Serves a creator's homepage and its settings, two views of the same stored state: the creators
 * row holds the content, and a creator_homepages row adds version, crop ratio and certification
 * name. Each handler first goes through homepageCreatorOf, which refuses users without a creator
 * record and makes that second row, on which the JSON builders rely. A write checks the version
 * and the featured posts, stores its fields and raises the version in one transaction, then
 * answers with the view read afresh. Both writes share the version and the pinned posts, so saving
 * one view makes a version read earlier through the other stale.
 */
#include "api/me/creator_homepage_resource.h"

#include "core/json.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"
#include "store/media_asset_store.h"

namespace {

// Ratios are compared as exact text after trimming, so "16:9" passes and "16 : 9" does not. The
// schema's default, '39:19', has to stay in this list, or a client sending back an untouched
// setting would be refused.
const char *const kCropRatios[] = { "39:19", "19:39", "16:9", "9:16", "4:3", "3:4", "1:1" };

// The signed-in user's creator record, with its homepage row made on first use.
qint64 homepageCreatorOf(ServerContext &context, const ApiRequest &request)
{
    const qint64 id = request.userId();
    // A creator shares its id with its user account, so the user id is looked up directly as the
    // creator id.
    if (!context.db.row("SELECT id FROM creators WHERE id = ?", id))
        throw ApiError::forbidden(QStringLiteral("仅认证UP主可以编辑主页"));
    // OR IGNORE leaves an existing row alone; replacing it would reset the version to 1 and lose
    // the crop ratio. Reads come through here too, so even a first GET writes a row.
    context.db.run("INSERT OR IGNORE INTO creator_homepages (creator_id) VALUES (?)", id);
    return id;
}

qint64 versionOf(ServerContext &context, qint64 creatorId)
{
    // The fallback of 1 equals the column's default, so a creator without a row counts as being at
    // its first version.
    return context.db.scalar(1, "SELECT version FROM creator_homepages WHERE creator_id = ?", creatorId);
}

// Compares the version the client edited with the stored one. It has to run in the transaction
// that raises the version: of two writers who both read version 4, the first moves it to 5 and the
// second, still naming 4, is refused.
void checkVersion(ServerContext &context, const ApiRequest &request, qint64 creatorId)
{
    const std::optional<qint64> expected = request.ifMatchVersion();
    if (!expected)
        throw ApiError::badRequest(QStringLiteral("缺少主页版本"));
    if (*expected != versionOf(context, creatorId))
        throw ApiError::stale(QStringLiteral("主页版本已更新，请刷新后重试"));
}

// Resolves the pinned ids one by one, which keeps the creator's chosen order. The conditions of
// the write are tested again here, because a post may have been unpublished since it was pinned;
// such a post is left out of the answer while its id stays in the stored list.
Json featuredWorks(ServerContext &context, qint64 creatorId)
{
    Json works = Json::array();
    const std::optional<SqlRow> creator = context.db.row("SELECT pinned_post_ids FROM creators WHERE id = ?", creatorId);
    const Json ids = creator ? creator->json("pinned_post_ids") : Json();
    // A missing creator or a column that holds no array gives an empty list rather than an error.
    if (!ids.is_array())
        return works;
    for (const Json &postId : ids) {
        if (!postId.is_number_integer())
            continue;
        const std::optional<SqlRow> post = context.db.row(
            "SELECT p.id, p.title, p.content, p.view_count, p.like_count,"
            " (SELECT a.path FROM post_assets a WHERE a.post_id = p.id ORDER BY a.position LIMIT 1) AS cover"
            " FROM posts p WHERE p.id = ? AND p.status = 'published' AND p.creator_id = ? AND p.post_type = 'creator'",
            postId.get<qint64>(), creatorId);
        if (!post)
            continue;
        Json work = Json::object();
        work["post_id"] = post->integer("id");
        const QString title = post->text("title");
        // An untitled post is shown by the first 24 UTF-16 units of its content.
        work["title"] = json::utf8(title.isEmpty() ? post->text("content").left(24) : title);
        work["cover_url"] = json::utf8(context.absoluteUrl(post->isNull("cover") ? QString() : post->text("cover")));
        work["view_count"] = post->integer("view_count");
        work["like_count"] = post->integer("like_count");
        works.push_back(std::move(work));
    }
    return works;
}

// Needs the creator_homepages row to exist: the certification name is read from the query's result
// without a test for a missing row. Callers get the id from homepageCreatorOf, which makes the
// row. A missing creators row, by contrast, is handled field by field with empty values.
Json homepageOf(ServerContext &context, qint64 creatorId)
{
    Database &db = context.db;
    const std::optional<SqlRow> creator
        = db.row("SELECT intro, started_at, main_interests, chat_groups FROM creators WHERE id = ?", creatorId);
    Json data = Json::object();
    data["certification_name"] = json::utf8(
        db.row("SELECT certification_name FROM creator_homepages WHERE creator_id = ?", creatorId)->text("certification_name"));
    data["verified_at"] = creator ? json::utf8(times::iso(creator->integer("started_at"))) : std::string();
    Json tags = Json::array();
    const Json interests = creator ? creator->json("main_interests") : Json();
    if (interests.is_array()) {
        for (const Json &code : interests) {
            if (!code.is_string())
                continue;
            // Interests are stored as codes and shown by name; a code with no category is dropped,
            // so there may be fewer tags than stored interests.
            if (const std::optional<SqlRow> category
                = db.row("SELECT name FROM creator_categories WHERE code = ?", json::text(code.get<std::string>())))
                tags.push_back(json::utf8(category->text("name")));
        }
    }
    data["industry_tags"] = std::move(tags);
    data["intro"] = creator ? json::utf8(creator->text("intro")) : std::string();
    data["version"] = versionOf(context, creatorId);
    data["community_count"] = db.scalar(0, "SELECT COUNT(*) FROM communities WHERE owner_id = ?", creatorId);
    const Json groups = creator ? creator->json("chat_groups") : Json();
    data["group_count"] = groups.is_array() ? qint64(groups.size()) : 0;
    data["featured_works"] = featuredWorks(context, creatorId);
    return data;
}

// Like homepageOf, reads the creator_homepages row without testing for it, so homepageCreatorOf
// has to come first.
Json settingsOf(ServerContext &context, qint64 creatorId)
{
    Database &db = context.db;
    const std::optional<SqlRow> creator
        = db.row("SELECT cover_path, contacts, entry_community_id FROM creators WHERE id = ?", creatorId);
    Json data = Json::object();
    data["creator_id"] = creatorId;
    data["cover_url"] = creator ? json::utf8(context.absoluteUrl(creator->text("cover_path"))) : std::string();
    data["cover_crop_ratio"] = json::utf8(
        db.row("SELECT cover_crop_ratio FROM creator_homepages WHERE creator_id = ?", creatorId)->text("cover_crop_ratio"));
    data["version"] = versionOf(context, creatorId);
    data["featured_works"] = featuredWorks(context, creatorId);
    const Json contacts = creator ? creator->json("contacts") : Json();
    Json links = Json::object();
    for (const char *key : { "xiaohongshu", "weibo", "bilibili" }) {
        const std::string value = contacts.is_object() ? contacts.value(key, std::string()) : std::string();
        // The settings write stores an unset link as an empty string; here it becomes null, so
        // clients see one form for "no link".
        links[key] = value.empty() ? Json(nullptr) : Json(value);
    }
    data["social_links"] = std::move(links);
    data["entry_community_id"]
        = creator && !creator->isNull("entry_community_id") ? Json(creator->integer("entry_community_id")) : Json(nullptr);
    Json options = Json::array();
    // These are the choices for the entry community, drawn by the same ownership rule that the
    // settings write enforces.
    for (const SqlRow &row : db.rows("SELECT id, name FROM communities WHERE owner_id = ? ORDER BY id", creatorId)) {
        Json option = Json::object();
        option["id"] = row.integer("id");
        option["name"] = json::utf8(row.text("name"));
        options.push_back(std::move(option));
    }
    data["available_communities"] = std::move(options);
    return data;
}

// The featured post ids of a write: at most three distinct own published creator posts, in the order given.
Json featuredIdsOf(ServerContext &context, const Json &body, qint64 creatorId)
{
    // The list is required: a missing one becomes null, which is no array, and is refused. An
    // empty array is valid and unpins everything.
    const Json ids = body.value("featured_post_ids", Json());
    if (!ids.is_array() || ids.size() > CreatorHomepageResource::kMaxFeatured)
        throw ApiError::badRequest(QStringLiteral("置顶作品最多3篇"));
    Json kept = Json::array();
    for (const Json &id : ids) {
        const std::optional<qint64> postId = json::exactInteger(id);
        // Searching the ids kept so far finds repeats: for [7, 9, 7] the third id is already in
        // kept, and the whole write is refused instead of the repeat being dropped.
        if (!postId || std::find(kept.begin(), kept.end(), id) != kept.end())
            throw ApiError::badRequest(QStringLiteral("作品参数错误"));
        if (!context.db.row("SELECT id FROM posts WHERE id = ? AND creator_id = ? AND post_type = 'creator'"
                            " AND status = 'published'",
                *postId, creatorId))
            throw ApiError::badRequest(QStringLiteral("只能置顶本人已发布的创作者作品"));
        kept.push_back(id);
    }
    return kept;
}

// Turns a missing or non-string value into an empty string, leaving each caller to decide whether
// empty is allowed: the introduction and links accept it, the crop ratio does not.
QString trimmed(const Json &value)
{
    return value.is_string() ? json::text(value.get<std::string>()).trimmed() : QString();
}

} // namespace

// Has to run before a route is served, since each handler touches this table. The defaults here
// are the whole content of the row that homepageCreatorOf inserts.
void CreatorHomepageResource::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS creator_homepages (creator_id INTEGER PRIMARY KEY,"
                    " version INTEGER NOT NULL DEFAULT 1, cover_crop_ratio TEXT NOT NULL DEFAULT '39:19',"
                    " certification_name TEXT NOT NULL DEFAULT '优质内容创作者');");
}

void CreatorHomepageResource::registerRoutes(ServerContext &context, MediaAssetStore &assets)
{
    context.router.add("GET", v1(QStringLiteral("/me/creator-homepage")), [&context](ApiRequest &request) {
        return ApiReply::ok(homepageOf(context, homepageCreatorOf(context, request)));
    });
    context.router.add("PATCH", v1(QStringLiteral("/me/creator-homepage")), [&context](ApiRequest &request) {
        const qint64 creatorId = homepageCreatorOf(context, request);
        const Json &body = request.json();
        // A body without "intro" gives an empty text, which clears the stored introduction. The
        // limit applies after trimming and counts UTF-16 units: 200 pass, 201 are refused.
        const QString intro = trimmed(body.value("intro", Json()));
        if (intro.size() > kMaxIntro)
            throw ApiError::badRequest(QStringLiteral("创作简介最多200字"));
        context.db.transaction([&] {
            // The version comes before the featured ids, so a client with an outdated page is told
            // to refresh rather than that its posts are wrong.
            checkVersion(context, request, creatorId);
            const Json ids = featuredIdsOf(context, body, creatorId);
            context.db.run("UPDATE creators SET intro = ?, pinned_post_ids = ? WHERE id = ?", intro, ids, creatorId);
            context.db.run("UPDATE creator_homepages SET version = version + 1 WHERE creator_id = ?", creatorId);
        });
        return ApiReply::ok(homepageOf(context, creatorId));
    });
    context.router.add("GET", v1(QStringLiteral("/me/creator-homepage-settings")), [&context](ApiRequest &request) {
        return ApiReply::ok(settingsOf(context, homepageCreatorOf(context, request)));
    });
    context.router.add(
        "PATCH", v1(QStringLiteral("/me/creator-homepage-settings")), [&context, &assets](ApiRequest &request) {
            const qint64 creatorId = homepageCreatorOf(context, request);
            const Json &body = request.json();
            const QString ratio = trimmed(body.value("cover_crop_ratio", Json()));
            if (std::none_of(std::begin(kCropRatios), std::end(kCropRatios),
                    [&ratio](const char *key) { return ratio == QLatin1String(key); }))
                throw ApiError::badRequest(QStringLiteral("不支持的封面比例"));
            // Stays unset when the body names no asset, and the stored cover is then kept.
            std::optional<QString> coverPath;
            if (body.contains("cover_asset_id")) {
                const std::optional<MediaAssetStore::Asset> asset = assets.find(trimmed(body.at("cover_asset_id")));
                // The asset has to be the user's own and uploaded as a creator cover, so that
                // neither another user's file nor an image meant for another purpose becomes the
                // cover.
                if (!asset || asset->ownerId != request.userId() || asset->purpose != QLatin1String("creator_cover"))
                    throw ApiError::badRequest(QStringLiteral("封面图片无效，请重新上传"));
                coverPath = asset->path;
            }
            const Json linksIn = body.value("social_links", Json());
            if (!linksIn.is_object())
                throw ApiError::badRequest(QStringLiteral("社交链接参数错误"));
            // The contacts are built anew and replace the stored object whole: a link missing from
            // the body is saved as empty, and keys other than these three are not carried over.
            Json contacts = Json::object();
            for (const char *key : { "weibo", "xiaohongshu", "bilibili" })
                contacts[key] = json::utf8(trimmed(linksIn.value(key, Json())));
            // Unset for a missing or null id, in which case the stored entry community stays as it
            // is.
            std::optional<qint64> entry;
            if (body.contains("entry_community_id") && !body.at("entry_community_id").is_null()) {
                const std::optional<qint64> communityId = json::exactInteger(body.at("entry_community_id"));
                if (!communityId
                    || !context.db.row("SELECT id FROM communities WHERE id = ? AND owner_id = ?", *communityId, creatorId))
                    throw ApiError::badRequest(QStringLiteral("只能选择自己的社区作为主页入口"));
                entry = communityId;
            }
            // Cover and entry community are updated by separate statements because each is
            // optional; the shared transaction keeps them together with the single rise of the
            // version.
            context.db.transaction([&] {
                checkVersion(context, request, creatorId);
                const Json ids = featuredIdsOf(context, body, creatorId);
                context.db.run("UPDATE creators SET pinned_post_ids = ?, contacts = ? WHERE id = ?", ids, contacts, creatorId);
                if (coverPath)
                    context.db.run("UPDATE creators SET cover_path = ? WHERE id = ?", *coverPath, creatorId);
                if (entry)
                    context.db.run("UPDATE creators SET entry_community_id = ? WHERE id = ?", *entry, creatorId);
                context.db.run("UPDATE creator_homepages SET version = version + 1, cover_crop_ratio = ?"
                               " WHERE creator_id = ?",
                    ratio, creatorId);
            });
            return ApiReply::ok(settingsOf(context, creatorId));
        });
}
