/*
 * Turns a create request into a PostDraft and stores a checked draft as a published post. draftOf
 * reads the body through the list helpers and resolves picture ids to stored assets; publish then
 * trims the texts, applies the rules and writes the rows. A failed rule throws an ApiError before
 * the transaction begins, so a refused draft leaves no rows behind. publish works on its own copy
 * of the draft, which lets it tidy the texts and add an activity's topic without changing the
 * caller's draft.
 */
#include "api/post/post_writer.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_request.h"
#include "store/asset_store.h"
#include "store/database.h"

#include <QSet>

namespace {

constexpr int kMaxContent = 5000;
constexpr int kMaxTopics = 3;
constexpr int kMaxPictures = 9;
constexpr int kMaxLocation = 50;

// The 422 answer for picture, topic and activity rules and for a creator post mixed with a
// community or an activity. Malformed fields and text length go out as a plain bad request
// instead.
ApiError refused(const QString &message)
{
    return ApiError::unprocessable(42201, message);
}

} // namespace

PostWriter::PostWriter(ServerContext &context)
    : m_context(context)
{
}

QList<qint64> PostWriter::integerList(const Json &body, const char *key, const QString &message)
{
    // A missing or null field counts as an empty list. A repeated id is dropped and the first
    // position kept, so [5, 3, 5] gives [5, 3], while a single zero, negative or non-integer entry
    // refuses the whole list.
    QList<qint64> values;
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return values;
    if (!it->is_array() || it->size() > kMaxListEntries)
        throw ApiError::badRequest(message);
    for (const Json &element : *it) {
        const std::optional<qint64> value = json::exactInteger(element);
        if (!value || *value <= 0)
            throw ApiError::badRequest(message);
        if (!values.contains(*value))
            values.append(*value);
    }
    return values;
}

QList<QString> PostWriter::textList(const Json &body, const char *key, const QString &message)
{
    QList<QString> values;
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return values;
    if (!it->is_array() || it->size() > kMaxListEntries)
        throw ApiError::badRequest(message);
    for (const Json &element : *it) {
        if (!element.is_string())
            throw ApiError::badRequest(message);
        // Entries are trimmed before the blank test, so an entry of spaces refuses the list.
        // Repeats are kept here, unlike in integerList, which lets picturesOf refuse a picture
        // that was added twice.
        const QString value = json::text(element.get<std::string>()).trimmed();
        if (value.isEmpty())
            throw ApiError::badRequest(message);
        values.append(value);
    }
    return values;
}

PostDraft PostWriter::draftOf(const ApiRequest &request, std::optional<qint64> communityId) const
{
    const Json &body = request.json();
    PostDraft draft;
    draft.authorId = request.userId();
    draft.communityId = communityId;
    // A community in the path settles the type, and "post_type" in the body is then not read at
    // all. Without one, "community" is refused as a type, because the draft would have no
    // community to belong to.
    if (communityId) {
        draft.postType = QStringLiteral("community");
    } else {
        draft.postType = request.optionalText("post_type").value_or(QStringLiteral("personal"));
        if (draft.postType != QLatin1String("personal") && draft.postType != QLatin1String("creator"))
            throw ApiError::badRequest(QStringLiteral("发布类型无效"));
    }
    draft.content = request.optionalText("content").value_or(QString());
    const QList<QString> assetIds = textList(body, "asset_ids", QStringLiteral("图片参数无效"));
    // textList lets up to 100 entries through, so the count is tested here before picturesOf runs
    // a lookup for each id.
    if (assetIds.size() > kMaxPictures)
        throw refused(QStringLiteral("最多上传 %1 张图片").arg(kMaxPictures));
    draft.pictures = picturesOf(assetIds, draft.authorId);
    draft.topicIds = integerList(body, "topic_ids", QStringLiteral("话题参数无效"));
    draft.activityId = request.optionalInteger("activity_id");
    draft.locationText = request.optionalText("location_text");
    draft.showLocation = request.optionalBool("show_location").value_or(false);
    return draft;
}

QList<PostDraft::Picture> PostWriter::picturesOf(const QList<QString> &sourceIds, qint64 ownerId) const
{
    AssetStore assets(m_context.db);
    QList<PostDraft::Picture> pictures;
    QSet<QString> seen;
    for (const QString &id : sourceIds) {
        const std::optional<AssetStore::Asset> asset = assets.owned(id, ownerId);
        // The asset must belong to the owner and carry the purpose that the post image upload
        // records. An unknown id, another user's picture and an asset of a different purpose all
        // get the same answer, so the reply does not reveal which it was.
        if (!asset || asset->purpose != QLatin1String("post_source_image_v2"))
            throw refused(QStringLiteral("图片不存在或已失效，请重新上传"));
        if (seen.contains(id))
            throw refused(QStringLiteral("同一张图片不能重复添加"));
        seen.insert(id);
        // Path and size come from the stored asset, never from the request, so a client cannot
        // supply its own.
        pictures.append({asset->id, asset->path, asset->width, asset->height});
    }
    return pictures;
}

bool PostWriter::isCreator(qint64 userId) const
{
    return m_context.db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", userId) > 0;
}

void PostWriter::requirePostingRight(qint64 communityId, qint64 userId) const
{
    // Existence is tested before membership, so an unknown community answers 404 and not the 403
    // that asks the user to join.
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ?", communityId) == 0)
        throw ApiError::notFound(QStringLiteral("社区不存在或已关闭"));
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM community_members WHERE community_id = ? AND user_id = ?",
            communityId, userId)
        == 0)
        throw ApiError::forbidden(QStringLiteral("加入社区后才能发帖"));
}

qint64 PostWriter::publish(PostDraft draft)
{
    Database &db = m_context.db;
    // Trimming comes before both tests: a text of spaces counts as empty, and outer spaces do not
    // use up the 5000 limit.
    draft.content = draft.content.trimmed();
    if (draft.content.isEmpty())
        throw ApiError::badRequest(QStringLiteral("写点内容再发布吧"));
    if (draft.content.size() > kMaxContent)
        throw ApiError::badRequest(QStringLiteral("动态不能超过 %1 字").arg(kMaxContent));
    if (draft.postType == QLatin1String("creator")) {
        if (draft.communityId || draft.activityId)
            throw refused(QStringLiteral("作品不能同时作为社区帖子或活动投稿发布"));
        if (!isCreator(draft.authorId))
            throw ApiError::forbidden(QStringLiteral("仅创作者可以发布作品"));
    }
    // Repeats the limit of draftOf, since publish is public and takes a draft built in another way
    // too.
    if (draft.pictures.size() > kMaxPictures)
        throw refused(QStringLiteral("最多上传 %1 张图片").arg(kMaxPictures));
    // A location of blanks becomes no location and is stored as NULL, not as an empty text.
    if (draft.locationText) {
        draft.locationText = draft.locationText->trimmed();
        if (draft.locationText->isEmpty())
            draft.locationText.reset();
        else if (draft.locationText->size() > kMaxLocation)
            throw ApiError::badRequest(QStringLiteral("位置不能超过 %1 字").arg(kMaxLocation));
    }
    if (draft.communityId)
        requirePostingRight(*draft.communityId, draft.authorId);
    const qint64 now = times::nowMs();
    if (draft.activityId) {
        const std::optional<SqlRow> activity = db.row(
            "SELECT starts_at, ends_at, participation_topic_id FROM activities WHERE id = ?", *draft.activityId);
        if (!activity)
            throw ApiError::notFound(QStringLiteral("活动不存在或已下线"));
        // Both ends belong to the activity: a post at exactly starts_at or ends_at is accepted.
        if (now < activity->integer("starts_at") || now > activity->integer("ends_at"))
            throw refused(QStringLiteral("活动未开始或已结束"));
        // Just a published entry blocks a second one; a post of the same activity in another
        // status does not.
        const std::optional<SqlRow> entry = db.row(
            "SELECT id FROM posts WHERE activity_id = ? AND author_id = ? AND status = 'published' LIMIT 1",
            *draft.activityId, draft.authorId);
        if (entry) {
            // The conflict carries the id of the existing entry, so the client can lead the user
            // to it.
            Json data = Json::object();
            data["current_entry_post_id"] = entry->integer("id");
            throw ApiError(409, 40905, QStringLiteral("你已参与该活动"), data);
        }
        const qint64 topic = activity->integer("participation_topic_id");
        // The activity's topic goes first unless the author already picked it. A value of 0 or
        // less adds nothing.
        if (topic > 0 && !draft.topicIds.contains(topic))
            draft.topicIds.prepend(topic);
    }
    // An activity raises the limit by one to leave room for the topic added above. Picks of [7, 8,
    // 9] with activity topic 2 become [2, 7, 8, 9], four entries, which pass; without an activity
    // four are refused.
    if (draft.topicIds.size() > kMaxTopics + (draft.activityId ? 1 : 0))
        throw refused(QStringLiteral("最多选择 %1 个话题").arg(kMaxTopics));
    for (const qint64 topic : std::as_const(draft.topicIds)) {
        if (db.scalar(0, "SELECT COUNT(*) FROM content_topics WHERE id = ?", topic) == 0)
            throw refused(QStringLiteral("话题不存在或已下线"));
    }

    qint64 postId = 0;
    // The post, its pictures, its topics and the community's counter belong together, so they are
    // written in one transaction.
    db.transaction([&] {
        // creator_id and category follow the author, not the post type: a personal or community
        // post by a creator gets both as well. The category is the first entry of the creator's
        // main_interests, or NULL when there is none.
        const bool creator = isCreator(draft.authorId);
        const std::optional<SqlRow> category = creator
            ? db.row("SELECT json_extract(main_interests, '$[0]') AS code FROM creators WHERE id = ?", draft.authorId)
            : std::nullopt;
        db.run("INSERT INTO posts (author_id, post_type, creator_id, community_id, activity_id, category, title, content,"
               " location_text, show_location, published_at, created_at) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)",
            draft.authorId, draft.postType, creator ? std::optional<qint64>(draft.authorId) : std::nullopt,
            draft.communityId, draft.activityId,
            category && !category->isNull("code") ? std::optional<QString>(category->text("code")) : std::nullopt,
            draft.content, draft.locationText, draft.showLocation, now, now);
        // Must be read before the inserts below, because each of them would replace the last
        // insert id.
        postId = db.lastInsertId();
        // The position is the index in the draft, starting at 0, and keeps the order the author
        // chose.
        for (qsizetype i = 0; i < draft.pictures.size(); ++i) {
            const PostDraft::Picture &picture = draft.pictures.at(i);
            db.run("INSERT INTO post_assets (post_id, position, asset_id, path, width, height) VALUES (?, ?, ?, ?, ?, ?)",
                postId, qint64(i), picture.assetId, picture.path, picture.width, picture.height);
        }
        for (qsizetype i = 0; i < draft.topicIds.size(); ++i)
            db.run("INSERT INTO post_topics (post_id, topic_id, position) VALUES (?, ?, ?)", postId, draft.topicIds.at(i),
                qint64(i));
        if (draft.communityId)
            db.run("UPDATE communities SET post_count = post_count + 1 WHERE id = ?", *draft.communityId);
    });
    return postId;
}
