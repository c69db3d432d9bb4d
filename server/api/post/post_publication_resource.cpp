/*
 * Publishes posts with pictures in two steps, with a database row carrying the result of the first
 * to the second. Preparing checks the request, the author's rights and the watermark policy,
 * writes stamped copies where the policy applies, and stores the picture list in a row with state
 * 'ready'. Publishing reads that row back, builds a draft from the request text and the stored
 * pictures, and marks the row 'published' together with the new post. Every lookup of a row
 * includes the owner, so a publication can be read and published by its owner alone.
 */
#include "api/post/post_publication_resource.h"

#include "api/post/post_presenter.h"
#include "api/post/post_writer.h"
#include "api/post/watermark_policy.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/media_store.h"

namespace {

constexpr int kMaxSources = 9;

// One answer for an unknown id and for a publication of another user, so the caller cannot tell
// the two apart.
ApiError unknownPublication()
{
    return ApiError::notFound(QStringLiteral("发布记录不存在或已失效"));
}

} // namespace

PostPublicationResource::PostPublicationResource(ServerContext &context, PostPresenter &presenter, PostWriter &writer,
    WatermarkPolicy &policy)
    : m_context(context)
    , m_presenter(presenter)
    , m_writer(writer)
    , m_policy(policy)
{
}

void PostPublicationResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("POST", v2(QStringLiteral("/post-publications/prepare")),
        [this](ApiRequest &request) { return prepare(request); }, {RouteAccess::User, true});
    router.add("GET", v2(QStringLiteral("/post-publications/:publication_id")),
        [this](ApiRequest &request) { return status(request); });
    router.add("POST", v2(QStringLiteral("/post-publications/:publication_id/publish")),
        [this](ApiRequest &request) { return publish(request); }, {RouteAccess::User, true});
}

// Pictures are stored as paths, and their absolute addresses are built on each read. post_id stays
// null until the publication has become a post.
Json PostPublicationResource::describe(const QString &publicationId, qint64 ownerId) const
{
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT id, state, pictures, post_id FROM post_publications WHERE id = ? AND owner_id = ?", publicationId, ownerId);
    if (!row)
        throw unknownPublication();
    Json data = Json::object();
    data["id"] = json::utf8(row->text("id"));
    data["state"] = json::utf8(row->text("state"));
    Json urls = Json::array();
    for (const Json &picture : row->json("pictures"))
        urls.push_back(json::utf8(m_context.absoluteUrl(json::text(picture.value("path", std::string())))));
    data["image_urls"] = std::move(urls);
    data["post_id"] = row->isNull("post_id") ? Json(nullptr) : Json(row->integer("post_id"));
    return data;
}

// Checks the request fields first, then the posting rights, then the policy, and touches files
// last, so a refused request costs no image work. The stored entries keep the order of source_ids.
ApiReply PostPublicationResource::prepare(ApiRequest &request)
{
    const qint64 userId = request.userId();
    const QString scope = request.requireText("post_type");
    if (!WatermarkPolicy::allScopes().contains(scope))
        throw ApiError::badRequest(QStringLiteral("发布类型无效"));
    const std::optional<qint64> communityId = request.optionalInteger("community_id");
    // Both sides must agree: scope community needs a community_id, and the other scopes must not
    // have one. A creator post with community_id 5 compares false with true and is refused, as is
    // a community post without an id.
    if ((scope == QLatin1String("community")) != communityId.has_value())
        throw ApiError::badRequest(QStringLiteral("社区帖子需要指定社区"));
    const QString token = request.requireText("policy_token");
    const QList<QString> sourceIds = PostWriter::textList(request.json(), "source_ids", QStringLiteral("图片参数无效"));
    if (sourceIds.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请先上传图片"));
    if (sourceIds.size() > kMaxSources)
        throw ApiError::unprocessable(42201, QStringLiteral("最多上传 %1 张图片").arg(kMaxSources));
    if (scope == QLatin1String("creator") && !m_writer.isCreator(userId))
        throw ApiError::forbidden(QStringLiteral("仅创作者可以发布作品"));
    if (communityId)
        m_writer.requirePostingRight(*communityId, userId);
    const WatermarkPolicy::State policy = m_policy.read(userId);
    if (!policy.available)
        throw ApiError(503, 50301, QStringLiteral("图片水印服务暂不可用，请稍后重试"));
    // The token stands for the watermark settings the client last saw. If they have changed since,
    // the client must refresh first, so the pictures are not rendered under settings its user has
    // not seen.
    if (policy.token != token)
        throw ApiError::conflict(40906, QStringLiteral("水印设置已更新，请刷新后重试"));

    const QList<PostDraft::Picture> sources = m_writer.picturesOf(sourceIds, userId);
    const QString id = QStringLiteral("pub_") + secrets::uuid().remove(QLatin1Char('-'));
    Json pictures = Json::array();
    for (qsizetype i = 0; i < sources.size(); ++i) {
        PostDraft::Picture picture = sources.at(i);
        // When the policy does not cover this scope, the entry keeps the path of the uploaded
        // picture and no copy is written.
        if (policy.applies(scope)) {
            // The media store is read with a path that lacks the /media/ prefix: /media/a/b.png is
            // read as a/b.png.
            const std::optional<MediaStore::File> file = m_context.media.read(picture.path.mid(QStringLiteral("/media/").size()));
            const std::optional<QByteArray> stamped
                = file ? WatermarkPolicy::stamp(file->bytes, policy.watermarkText) : std::nullopt;
            // Covers both a file that could not be read and bytes that could not be stamped, since
            // stamped is empty in either case.
            if (!stamped)
                throw ApiError::unprocessable(42202, QStringLiteral("图片已损坏，无法读取"));
            // The publication id and the index keep the names apart: the first picture goes to
            // published/, the id, then 0 and the extension. The extension comes from the stamped
            // bytes, which need not have the format of the upload.
            picture.path = m_context.media.write(
                QStringLiteral("published/%1/%2.%3").arg(id).arg(i).arg(MediaStore::imageExtension(*stamped)), *stamped);
        }
        Json entry = Json::object();
        entry["asset_id"] = json::utf8(picture.assetId);
        entry["path"] = json::utf8(picture.path);
        entry["width"] = picture.width;
        entry["height"] = picture.height;
        pictures.push_back(std::move(entry));
    }
    // Inserted only after the loop, so a picture that fails leaves no publication row behind.
    m_context.db.run("INSERT INTO post_publications (id, owner_id, post_type, community_id, policy_token, pictures, state,"
                     " created_at) VALUES (?, ?, ?, ?, ?, ?, 'ready', ?)",
        id, userId, scope, communityId, token, pictures, times::nowMs());
    return ApiReply::ok(describe(id, userId));
}

ApiReply PostPublicationResource::status(ApiRequest &request)
{
    return ApiReply::ok(describe(request.param(QStringLiteral("publication_id")), request.userId()));
}

// The draft takes its text from this request, but its community and pictures from the prepared
// row, so what was previewed is what gets published.
ApiReply PostPublicationResource::publish(ApiRequest &request)
{
    const qint64 userId = request.userId();
    const QString publicationId = request.param(QStringLiteral("publication_id"));
    Database &db = m_context.db;
    const std::optional<SqlRow> row = db.row(
        "SELECT post_type, community_id, pictures, state, post_id FROM post_publications WHERE id = ? AND owner_id = ?",
        publicationId, userId);
    if (!row)
        throw unknownPublication();
    // A repeated request gets the existing post. If that post is no longer published, the answer
    // is a 404 and no new post is made.
    if (row->text("state") == QLatin1String("published")) {
        std::optional<Json> post = m_presenter.presentOne(row->integer("post_id"), userId);
        if (!post)
            throw ApiError::notFound();
        return ApiReply::ok(std::move(*post));
    }
    const QString scope = row->text("post_type");
    // A missing post_type counts as an empty text and so fails the comparison too.
    if (request.optionalText("post_type").value_or(QString()) != scope)
        throw ApiError::unprocessable(42201, QStringLiteral("发布类型与图片预览不一致，请重新处理图片"));
    const std::optional<qint64> communityId
        = row->isNull("community_id") ? std::nullopt : std::optional<qint64>(row->integer("community_id"));
    PostDraft draft = m_writer.draftOf(request, communityId);
    // Pictures that draftOf took from the request are dropped in favour of the prepared ones.
    draft.pictures.clear();
    for (const Json &picture : row->json("pictures")) {
        draft.pictures.append({json::text(picture.value("asset_id", std::string())),
            json::text(picture.value("path", std::string())), picture.value("width", 0), picture.value("height", 0)});
    }
    qint64 postId = 0;
    // The post and the state change are committed together. If the post were saved without the
    // mark, a retry would find the row still 'ready' and publish a second post.
    db.transaction([&] {
        postId = m_writer.publish(draft);
        db.run("UPDATE post_publications SET state = 'published', post_id = ? WHERE id = ?", postId, publicationId);
    });
    return ApiReply::ok(m_presenter.presentOne(postId, userId).value_or(Json::object()));
}
