/*
 * Records likes, bookmarks and views of posts and answers each with the resulting state and
 * whether anything changed. Likes and views also keep a counter on the posts row, updated in the
 * same transaction as the viewer's own row, so that lists can read it without counting. Bookmarks
 * have no counter and need just one write. Repeats are absorbed by the tables: a second like is
 * ignored by the insert, and a view inside the time window is skipped.
 */
#include "api/post/post_reaction_resource.h"

#include "api/post/social_notices.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

namespace {

// One view per viewer and post is counted in this window.
constexpr qint64 kViewWindowMs = 30LL * 60 * 1000;

} // namespace

PostReactionResource::PostReactionResource(ServerContext &context)
    : m_context(context)
{
}

void PostReactionResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    const QString like = v1(QStringLiteral("/posts/:post_id/like"));
    const QString bookmark = v1(QStringLiteral("/posts/:post_id/bookmark"));
    router.add("PUT", like, [this](ApiRequest &request) { return setLiked(request, true); });
    router.add("DELETE", like, [this](ApiRequest &request) { return setLiked(request, false); });
    router.add("PUT", bookmark, [this](ApiRequest &request) { return setBookmarked(request, true); });
    router.add("DELETE", bookmark, [this](ApiRequest &request) { return setBookmarked(request, false); });
    router.add("POST", v1(QStringLiteral("/posts/:post_id/view-events")),
        [this](ApiRequest &request) { return recordView(request); });
}

// A deleted post gets the same 404 as one that never existed.
qint64 PostReactionResource::publishedPost(const ApiRequest &request) const
{
    const qint64 postId = request.idParam(QStringLiteral("post_id"));
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM posts WHERE id = ? AND status = 'published'", postId) == 0)
        throw ApiError::notFound();
    return postId;
}

// Serves both PUT and DELETE. The post must be published in both cases, so a like on a deleted
// post cannot be withdrawn.
ApiReply PostReactionResource::setLiked(ApiRequest &request, bool liked)
{
    const qint64 postId = publishedPost(request);
    Database &db = m_context.db;
    bool changed = false;
    db.transaction([&] {
        if (liked)
            db.run("INSERT OR IGNORE INTO post_likes (post_id, user_id, created_at) VALUES (?, ?, ?)", postId,
                request.userId(), times::nowMs());
        else
            db.run("DELETE FROM post_likes WHERE post_id = ? AND user_id = ?", postId, request.userId());
        // Must be read before the UPDATE below, because changes() reports on the latest write. It
        // is 0 when the like already existed or there was none to delete.
        changed = db.changes() > 0;
        // Recounts the rows instead of adding or subtracting one, so the counter matches
        // post_likes after each change, even if it had drifted before.
        if (changed)
            db.run("UPDATE posts SET like_count = (SELECT COUNT(*) FROM post_likes WHERE post_id = ?) WHERE id = ?", postId,
                postId);
        // Runs for a new like only, so repeating the PUT does not notify the author again.
        if (changed && liked)
            socialNotices::postLiked(m_context, postId, request.userId());
    });
    Json data = Json::object();
    data["post_id"] = postId;
    data["is_liked"] = liked;
    data["changed"] = changed;
    data["projection_pending"] = false;
    data["like_count"] = db.scalar(0, "SELECT like_count FROM posts WHERE id = ?", postId);
    return ApiReply::ok(data);
}

ApiReply PostReactionResource::setBookmarked(ApiRequest &request, bool bookmarked)
{
    const qint64 postId = request.idParam(QStringLiteral("post_id"));
    Database &db = m_context.db;
    if (bookmarked) {
        // Called for its 404 alone; the returned id is the one already held in postId.
        publishedPost(request);
        db.run("INSERT OR IGNORE INTO post_bookmarks (post_id, user_id, group_id, created_at) VALUES (?, ?, NULL, ?)",
            postId, request.userId(), times::nowMs());
    } else {
        // A bookmark of a post that is gone can still be removed.
        if (db.scalar(0, "SELECT COUNT(*) FROM posts WHERE id = ?", postId) == 0)
            throw ApiError::notFound();
        db.run("DELETE FROM post_bookmarks WHERE post_id = ? AND user_id = ?", postId, request.userId());
    }
    // Each branch ends with its write, so changes() refers to that insert or delete. A query that
    // writes must not be placed in between.
    const bool changed = db.changes() > 0;
    Json data = Json::object();
    data["post_id"] = postId;
    data["is_bookmarked"] = bookmarked;
    data["changed"] = changed;
    return ApiReply::ok(data);
}

// Answers with the current view_count whether or not this view was counted.
ApiReply PostReactionResource::recordView(ApiRequest &request)
{
    const qint64 postId = publishedPost(request);
    Database &db = m_context.db;
    const qint64 now = times::nowMs();
    bool counted = false;
    db.transaction([&] {
        // The default of 0 means this user has no view of the post yet, and the check below lets
        // that through.
        const qint64 last = db.scalar(0, "SELECT last_at FROM post_views WHERE post_id = ? AND user_id = ?", postId,
            request.userId());
        // A skipped view leaves last_at alone, so the window does not slide. After a view counted
        // at 12:00, one at 12:20 is skipped, and one at 12:30 counts because the full 30 minutes
        // have passed.
        if (last > 0 && now - last < kViewWindowMs)
            return;
        // Each user has one row per post: the first view inserts it and later counted views move
        // last_at forward.
        db.run("INSERT INTO post_views (post_id, user_id, last_at) VALUES (?, ?, ?)"
               " ON CONFLICT (post_id, user_id) DO UPDATE SET last_at = excluded.last_at",
            postId, request.userId(), now);
        db.run("UPDATE posts SET view_count = view_count + 1 WHERE id = ?", postId);
        counted = true;
    });
    Json data = Json::object();
    data["post_id"] = postId;
    data["counted"] = counted;
    data["view_count"] = db.scalar(0, "SELECT view_count FROM posts WHERE id = ?", postId);
    return ApiReply::ok(data);
}
