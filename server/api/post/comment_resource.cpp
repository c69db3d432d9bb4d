/*
 * Serves reading, writing and deleting the comments of a post. list(), create() and context()
 * first pass through publishedPost(), so they work only under a published post, while remove()
 * goes by the comment id and its author alone. Rows are selected with CommentPresenter::kSelect
 * and shaped by the presenter. create() and remove() change a comment together with the stored
 * reply_count and comment_count, and list() relies on those counters for deciding which deleted
 * roots to show and for the total.
 */
#include "api/post/comment_resource.h"

#include "api/common/page_cursor.h"
#include "api/post/comment_presenter.h"
#include "api/post/social_notices.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <QByteArray>

namespace {

// Shared by list() and remove(), so an unknown root and an unknown comment answer alike.
ApiError unavailableComment()
{
    return ApiError::notFound(QStringLiteral("该评论已删除或不可用"));
}

} // namespace

CommentResource::CommentResource(ServerContext &context, CommentPresenter &presenter)
    : m_context(context)
    , m_presenter(presenter)
{
}

void CommentResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("GET", v2(QStringLiteral("/posts/:post_id/comments")), [this](ApiRequest &request) { return list(request); },
        {RouteAccess::OptionalUser});
    router.add("POST", v1(QStringLiteral("/posts/:post_id/comments")),
        [this](ApiRequest &request) { return create(request); }, {RouteAccess::User, true});
    router.add("GET", v2(QStringLiteral("/posts/:post_id/comments/:comment_id/context")),
        [this](ApiRequest &request) { return context(request); }, {RouteAccess::OptionalUser});
    router.add("DELETE", v2(QStringLiteral("/me/content/comment/:comment_id")),
        [this](ApiRequest &request) { return remove(request); });
}

// An unknown id and a post in another status give the same 404, so the answer does not tell them
// apart.
qint64 CommentResource::publishedPost(const ApiRequest &request) const
{
    const qint64 postId = request.idParam(QStringLiteral("post_id"));
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM posts WHERE id = ? AND status = 'published'", postId) == 0)
        throw ApiError::notFound();
    return postId;
}

// Two listings share this route: with parent_id the replies of that root, oldest first; without
// it, or with an empty one, the roots, newest first. Both page by the pair of created_at and id,
// because several comments can share a millisecond and the time alone would skip or repeat some at
// a page border.
ApiReply CommentResource::list(ApiRequest &request)
{
    const qint64 postId = publishedPost(request);
    const int limit = request.limit(20, 50);
    const pageCursor::After after = pageCursor::after(request.cursor());
    Json data = Json::object();
    if (const std::optional<QString> parentText = request.query(QStringLiteral("parent_id")); parentText && !parentText->isEmpty()) {
        bool ok = false;
        const qint64 parentId = parentText->toLongLong(&ok);
        if (!ok || parentId <= 0)
            throw ApiError::badRequest(QStringLiteral("parent_id 参数无效"));
        // The id must be a root of this very post, so a reply's id gives a 404. The state is not
        // checked: the replies of a deleted root stay readable.
        if (m_context.db.scalar(0, "SELECT COUNT(*) FROM comments WHERE id = ? AND post_id = ? AND parent_id IS NULL",
                parentId, postId)
            == 0)
            throw unavailableComment();
        // The first "? = 0" switches the cursor condition off when no cursor was given. The bound
        // values therefore follow as given, time, time, id, and must keep that order.
        const QByteArray sql = QByteArray(CommentPresenter::kSelect)
            + " WHERE c.parent_id = ? AND c.state = 'published'"
              " AND (? = 0 OR c.created_at > ? OR (c.created_at = ? AND c.id > ?)) ORDER BY c.created_at, c.id LIMIT ?";
        std::vector<SqlRow> rows = m_context.db.rows(sql.constData(), parentId, after.given, after.at, after.at, after.id, qint64(limit) + 1);
        // One row beyond the limit was asked for. With a limit of 20, 21 rows mean a further page:
        // the last is cut and the cursor names the 20th, which the next read starts after.
        const bool more = qsizetype(rows.size()) > limit;
        if (more)
            rows.resize(limit);
        data["items"] = m_presenter.present(rows, request.userId());
        data["next_cursor"] = more && !rows.empty()
            ? Json(json::utf8(pageCursor::encode({rows.back().integer("created_at"), rows.back().integer("id")})))
            : Json(nullptr);
        data["has_more"] = more;
    } else {
        // A deleted root stays in its place while it still has replies.
        const QByteArray sql = QByteArray(CommentPresenter::kSelect)
            + " WHERE c.post_id = ? AND c.parent_id IS NULL AND (c.state = 'published' OR c.reply_count > 0)"
              " AND (? = 0 OR c.created_at < ? OR (c.created_at = ? AND c.id < ?))"
              " ORDER BY c.created_at DESC, c.id DESC LIMIT ?";
        // The comparisons run downwards here to match the descending order. After a cursor of time
        // 5000 and id 9, a comment of time 5000 and id 8 still comes, while id 9 does not repeat.
        std::vector<SqlRow> rows = m_context.db.rows(sql.constData(), postId, after.given, after.at, after.at, after.id, qint64(limit) + 1);
        const bool more = qsizetype(rows.size()) > limit;
        if (more)
            rows.resize(limit);
        data["items"] = m_presenter.presentRoots(rows, request.userId());
        data["next_cursor"] = more && !rows.empty()
            ? Json(json::utf8(pageCursor::encode({rows.back().integer("created_at"), rows.back().integer("id")})))
            : Json(nullptr);
        data["has_more"] = more;
    }
    // The total of the whole post, replies included, whichever page or thread was asked for.
    data["comment_count"] = m_presenter.commentCount(postId);
    return ApiReply::ok(data);
}

// Checks everything before the transaction, then writes the comment, the counters and the notices
// as one unit, and answers with the new comment as the presenter shapes it.
ApiReply CommentResource::create(ApiRequest &request)
{
    const qint64 postId = publishedPost(request);
    const QString content = request.requireText("content", QStringLiteral("写点什么再发送吧"));
    // QString counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // takes two of the 1000.
    if (content.size() > kMaxLength)
        throw ApiError::badRequest(QStringLiteral("评论不能超过 %1 字").arg(kMaxLength));
    Database &db = m_context.db;
    std::optional<qint64> parentId;
    std::optional<qint64> replyTo;
    std::optional<qint64> replyToUser;
    // The answered comment must be published and belong to the same post; its root may be deleted
    // already.
    if (const std::optional<qint64> target = request.optionalInteger("reply_to_comment_id")) {
        const std::optional<SqlRow> answered = db.row(
            "SELECT id, parent_id, author_id FROM comments WHERE id = ? AND post_id = ? AND state = 'published'", *target,
            postId);
        if (!answered)
            throw ApiError::unprocessable(42201, QStringLiteral("回复的评论已删除或不可用"));
        replyTo = *target;
        replyToUser = answered->integer("author_id");
        // Keeps threads one level deep. If 11 is a reply under root 10, answering 11 stores
        // parent_id 10 and reply_to_comment_id 11; answering 10 itself stores 10 in both.
        parentId = answered->isNull("parent_id") ? *target : answered->integer("parent_id");
    }
    qint64 commentId = 0;
    db.transaction([&] {
        db.run("INSERT INTO comments (post_id, author_id, parent_id, reply_to_comment_id, reply_to_user_id, content,"
               " state, created_at) VALUES (?, ?, ?, ?, ?, ?, 'published', ?)",
            postId, request.userId(), parentId, replyTo, replyToUser, content, times::nowMs());
        // Read right after the insert, because another insert on the connection, such as one made
        // for a notice, would replace the value.
        commentId = db.lastInsertId();
        if (parentId)
            db.run("UPDATE comments SET reply_count = reply_count + 1 WHERE id = ?", *parentId);
        db.run("UPDATE posts SET comment_count = comment_count + 1 WHERE id = ?", postId);
        socialNotices::commented(m_context, postId, commentId, request.userId(), parentId, replyTo, content);
    });
    // Read back through kSelect, because present() needs the joined names and avatars that the
    // insert does not have.
    const QByteArray sql = QByteArray(CommentPresenter::kSelect) + " WHERE c.id = ?";
    return ApiReply::ok(m_presenter.present(db.rows(sql.constData(), commentId), request.userId()).front());
}

// Lets a client open one comment with its thread around it. A comment that cannot be shown is an
// ordinary answer with available false and a reason, not an error; only the post itself can give a
// 404.
ApiReply CommentResource::context(ApiRequest &request)
{
    const qint64 postId = publishedPost(request);
    const qint64 commentId = request.idParam(QStringLiteral("comment_id"));
    Database &db = m_context.db;
    const QByteArray one = QByteArray(CommentPresenter::kSelect) + " WHERE c.id = ? AND c.post_id = ?";
    const std::vector<SqlRow> target = db.rows(one.constData(), commentId, postId);
    Json data = Json::object();
    if (target.empty() || target.front().text("state") != QLatin1String("published")) {
        data["available"] = false;
        // The query matches both ids, so a comment of another post counts as not_found too.
        data["reason"] = target.empty() ? std::string("not_found") : json::utf8(target.front().text("state"));
        data["root_comment"] = nullptr;
        data["target_comment"] = nullptr;
        return ApiReply::ok(data);
    }
    // A root is its own thread head, so root_comment and target_comment then show the same
    // comment. The root is read without a state filter: a deleted one still comes, with null
    // content, to hold the thread.
    const qint64 rootId = target.front().isNull("parent_id") ? commentId : target.front().integer("parent_id");
    const Json root = m_presenter.presentRoots(db.rows(one.constData(), rootId, postId), request.userId());
    data["available"] = !root.empty();
    data["reason"] = nullptr;
    data["root_comment"] = root.empty() ? Json(nullptr) : root.front();
    data["target_comment"] = m_presenter.present(target, request.userId()).front();
    return ApiReply::ok(data);
}

// Deletion only changes the state: the row stays, so replies keep their root and present() leaves
// out the text.
ApiReply CommentResource::remove(ApiRequest &request)
{
    const qint64 commentId = request.idParam(QStringLiteral("comment_id"));
    Database &db = m_context.db;
    const std::optional<SqlRow> comment
        = db.row("SELECT post_id, author_id, parent_id, state FROM comments WHERE id = ?", commentId);
    if (!comment)
        throw unavailableComment();
    if (comment->integer("author_id") != request.userId())
        throw ApiError::forbidden(QStringLiteral("只能删除自己发布的内容"));
    // Deleting again (a retry whose first answer was lost) answers the same.
    if (comment->text("state") == QLatin1String("published")) {
        // State and counters move together. When the last reply of a deleted root goes, its
        // reply_count falls from 1 to 0 and list() stops showing that root. Replies of a deleted
        // root stay counted, so the post loses just one, and MAX keeps both counters from going
        // below zero.
        db.transaction([&] {
            db.run("UPDATE comments SET state = 'author_deleted' WHERE id = ?", commentId);
            if (!comment->isNull("parent_id"))
                db.run("UPDATE comments SET reply_count = MAX(reply_count - 1, 0) WHERE id = ?", comment->integer("parent_id"));
            db.run("UPDATE posts SET comment_count = MAX(comment_count - 1, 0) WHERE id = ?", comment->integer("post_id"));
        });
    }
    Json data = Json::object();
    data["content_type"] = "comment";
    data["id"] = commentId;
    data["deleted"] = true;
    return ApiReply::ok(data);
}
