/*
 * Answers the pictures of up to 50 posts in one request. The ids are parsed, stripped of
 * duplicates and counted before the presenter loads the posts in one batch. The answer is then
 * built from the requested ids, not from the posts found, so each distinct id gets an item.
 */
#include "api/post/post_media_resource.h"

#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <QHash>
#include <QStringList>

namespace {

// Counted after duplicates are removed: 60 ids naming 50 different posts still pass.
constexpr int kMaxPosts = 50;

} // namespace

PostMediaResource::PostMediaResource(ServerContext &context, PostPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
{
}

void PostMediaResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/post-media")), [this](ApiRequest &request) { return batch(request); },
        {RouteAccess::OptionalUser});
}

ApiReply PostMediaResource::batch(ApiRequest &request)
{
    // A missing parameter splits into one empty text, which fails the number check below and gives
    // a 400, as does a trailing comma.
    const QStringList texts = request.query(QStringLiteral("post_ids")).value_or(QString()).split(QLatin1Char(','));
    QList<qint64> ids;
    for (const QString &text : texts) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw ApiError::badRequest(QStringLiteral("post_ids 参数无效"));
        // Keeps the first appearance: "5, 3,5" becomes 5, 3.
        if (!ids.contains(id))
            ids.append(id);
    }
    if (ids.size() > kMaxPosts)
        throw ApiError::badRequest(QStringLiteral("一次最多读取 %1 条动态的图片").arg(kMaxPosts));

    // Keyed by id, because the presenter may leave posts out; a post absent here is reported as
    // unavailable.
    QHash<qint64, Json> available;
    for (const Json &post : m_presenter.present(ids, request.userId()))
        available.insert(post["id"].get<qint64>(), post["assets"]);
    Json items = Json::array();
    // Going through ids keeps the order of the request. A post without pictures has a total of 0,
    // an unavailable one null.
    for (const qint64 id : std::as_const(ids)) {
        Json item = Json::object();
        item["post_id"] = id;
        const auto it = available.constFind(id);
        if (it == available.constEnd()) {
            item["state"] = "unavailable";
            item["image_total"] = nullptr;
            item["complete"] = false;
            item["images"] = Json::array();
        } else {
            item["state"] = "available";
            item["image_total"] = it->size();
            item["complete"] = true;
            item["images"] = *it;
        }
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["items"] = std::move(items);
    return ApiReply::ok(data);
}
