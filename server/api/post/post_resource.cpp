/*
 * Reads, creates and deletes single posts. Creation turns the request into a draft, publishes it
 * through the writer and answers with the presenter's record, so a new post comes back in the same
 * form as a read one. Deleting changes the status and keeps the row, and since the presenter
 * selects published posts only, that is enough to hide the post from reads.
 */
#include "api/post/post_resource.h"

#include "api/post/post_presenter.h"
#include "api/post/post_writer.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

PostResource::PostResource(ServerContext &context, PostPresenter &presenter, PostWriter &writer)
    : m_context(context)
    , m_presenter(presenter)
    , m_writer(writer)
{
}

// Reading is open to guests, while creating and deleting need a signed-in user.
void PostResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.addBoth("GET", QStringLiteral("/posts/:post_id"), [this](ApiRequest &request) { return detail(request); },
        {RouteAccess::OptionalUser});
    router.add("POST", v1(QStringLiteral("/posts")), [this](ApiRequest &request) { return create(request); },
        {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/communities/:community_id/posts")),
        [this](ApiRequest &request) { return createInCommunity(request); }, {RouteAccess::User, true});
    router.add("DELETE", v2(QStringLiteral("/me/content/post/:post_id")),
        [this](ApiRequest &request) { return remove(request); }, {RouteAccess::User});
}

// The user id is passed on so that the record carries the reader's own marks. Missing and deleted
// posts both give a 404.
ApiReply PostResource::detail(ApiRequest &request)
{
    std::optional<Json> post = m_presenter.presentOne(request.idParam(QStringLiteral("post_id")), request.userId());
    if (!post)
        throw ApiError::notFound();
    return ApiReply::ok(std::move(*post));
}

ApiReply PostResource::create(ApiRequest &request)
{
    const qint64 id = m_writer.publish(m_writer.draftOf(request, std::nullopt));
    return ApiReply::ok(m_presenter.presentOne(id, request.userId()).value_or(Json::object()));
}

// The community comes from the path and is handed to draftOf, which is the one difference from
// create.
ApiReply PostResource::createInCommunity(ApiRequest &request)
{
    const qint64 communityId = request.idParam(QStringLiteral("community_id"));
    const qint64 id = m_writer.publish(m_writer.draftOf(request, communityId));
    return ApiReply::ok(m_presenter.presentOne(id, request.userId()).value_or(Json::object()));
}

ApiReply PostResource::remove(ApiRequest &request)
{
    const qint64 postId = request.idParam(QStringLiteral("post_id"));
    Database &db = m_context.db;
    const std::optional<SqlRow> post = db.row("SELECT author_id, status, community_id FROM posts WHERE id = ?", postId);
    if (!post)
        throw ApiError::notFound();
    // Checked before the status, so a stranger gets the 403 for a post that is already deleted as
    // well.
    if (post->integer("author_id") != request.userId())
        throw ApiError::forbidden(QStringLiteral("只能删除自己发布的内容"));
    // Deleting again (a retry whose first answer was lost) answers the same.
    if (post->text("status") == QLatin1String("published")) {
        // The status and the community's post_count change together. A repeated request finds the
        // post deleted and skips this block, so it does not lower the count again.
        db.transaction([&] {
            db.run("UPDATE posts SET status = 'deleted' WHERE id = ?", postId);
            // MAX keeps the count from going below zero: 5 becomes 4, and 0 stays 0.
            if (!post->isNull("community_id"))
                db.run("UPDATE communities SET post_count = MAX(post_count - 1, 0) WHERE id = ?",
                    post->integer("community_id"));
        });
    }
    Json data = Json::object();
    data["content_type"] = "post";
    data["id"] = postId;
    data["deleted"] = true;
    return ApiReply::ok(data);
}
