/*
 * Sets or removes a user's like on a published comment and reports the resulting count. Both verbs
 * share one method, which changes the like row, recounts and sends the notice in one transaction.
 * Repeating a request succeeds with "changed" false.
 */
#include "api/post/comment_like_resource.h"

#include "api/post/social_notices.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

CommentLikeResource::CommentLikeResource(ServerContext &context)
    : m_context(context)
{
}

void CommentLikeResource::registerRoutes()
{
    const QString path = v1(QStringLiteral("/comments/:comment_id/like"));
    m_context.router.add("PUT", path, [this](ApiRequest &request) { return setLiked(request, true); });
    m_context.router.add("DELETE", path, [this](ApiRequest &request) { return setLiked(request, false); });
}

ApiReply CommentLikeResource::setLiked(ApiRequest &request, bool liked)
{
    const qint64 commentId = request.idParam(QStringLiteral("comment_id"));
    Database &db = m_context.db;
    if (db.scalar(0, "SELECT COUNT(*) FROM comments WHERE id = ? AND state = 'published'", commentId) == 0)
        throw ApiError::notFound(QStringLiteral("该评论已删除或不可用"));
    bool changed = false;
    db.transaction([&] {
        if (liked)
            db.run("INSERT OR IGNORE INTO comment_likes (comment_id, user_id, created_at) VALUES (?, ?, ?)", commentId,
                request.userId(), times::nowMs());
        else
            db.run("DELETE FROM comment_likes WHERE comment_id = ? AND user_id = ?", commentId, request.userId());
        // Must be read before the UPDATE below, which would replace the number of affected rows.
        // It is 0 when the like already existed or there was none to delete.
        changed = db.changes() > 0;
        // Recounting the rows, rather than adding or subtracting one, keeps like_count equal to
        // the stored likes.
        if (changed)
            db.run("UPDATE comments SET like_count = (SELECT COUNT(*) FROM comment_likes WHERE comment_id = ?) WHERE id = ?",
                commentId, commentId);
        // Requiring a change keeps a repeated PUT from notifying the author again.
        if (changed && liked)
            socialNotices::commentLiked(m_context, commentId, request.userId());
    });
    Json data = Json::object();
    data["comment_id"] = commentId;
    data["is_liked"] = liked;
    data["changed"] = changed;
    data["projection_pending"] = false;
    data["like_count"] = db.scalar(0, "SELECT like_count FROM comments WHERE id = ?", commentId);
    return ApiReply::ok(data);
}
