/*
 * Creates the comment tables, loads the sample comments and wires up the comment routes. Threads
 * are one level deep: parent_id names the root comment, while reply_to_comment_id names the
 * comment actually answered. Seeding reads and updates the posts table, so posts must be in place
 * first, and their comment counts are set here at the end.
 */
#include "api/post/comment_module.h"

#include "api/post/comment_like_resource.h"
#include "api/post/comment_presenter.h"
#include "api/post/comment_resource.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"

CommentModule::CommentModule() = default;
CommentModule::~CommentModule() = default;

void CommentModule::createSchema(ServerContext &context)
{
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS comments (id INTEGER PRIMARY KEY AUTOINCREMENT, post_id INTEGER NOT NULL,"
        " author_id INTEGER NOT NULL, parent_id INTEGER, reply_to_comment_id INTEGER, reply_to_user_id INTEGER,"
        " content TEXT NOT NULL, like_count INTEGER NOT NULL DEFAULT 0, reply_count INTEGER NOT NULL DEFAULT 0,"
        " state TEXT NOT NULL DEFAULT 'published', created_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS comments_roots ON comments (post_id, parent_id, created_at DESC, id DESC);"
        "CREATE INDEX IF NOT EXISTS comments_replies ON comments (parent_id, created_at, id);"
        "CREATE TABLE IF NOT EXISTS comment_likes (comment_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, PRIMARY KEY (comment_id, user_id));"
        "CREATE INDEX IF NOT EXISTS comment_likes_by_user ON comment_likes (user_id, comment_id);");
}

void CommentModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    Database &db = context.db;
    const qint64 latest = times::nowMs() - 60 * 1000;
    for (const Json &comment : world.value("comments", Json::array())) {
        const qint64 id = json::integer(comment, "id").value_or(0);
        const qint64 postId = json::integer(comment, "post").value_or(0);
        const qint64 published = db.scalar(latest, "SELECT published_at FROM posts WHERE id = ?", postId);
        // Sample comments appear hours_after hours after their post, one hour by default, but
        // never in the recent past or future. For id 5 the cap is 1995 seconds before latest; the
        // cap rises with the id, so capped comments keep distinct times in id order within a
        // thousand ids.
        const qint64 created
            = qMin(latest - (2000 - id % 1000) * 1000, published + qint64(comment.value("hours_after", 1.0) * 3600 * 1000));
        const std::optional<qint64> replyTo = json::integer(comment, "reply_to");
        std::optional<qint64> parentId;
        std::optional<qint64> replyToUser;
        if (replyTo) {
            const std::optional<SqlRow> answered = db.row("SELECT author_id, parent_id FROM comments WHERE id = ?", *replyTo);
            if (answered) {
                replyToUser = answered->integer("author_id");
                // An answer to a reply joins that reply's root: if 8 answers root 7 and 9 answers
                // 8, both get parent 7. The answered comment must come earlier in the list, since
                // its row is looked up here.
                parentId = answered->isNull("parent_id") ? *replyTo : answered->integer("parent_id");
            }
        }
        db.run("INSERT INTO comments (id, post_id, author_id, parent_id, reply_to_comment_id, reply_to_user_id, content,"
               " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            id, postId, json::integer(comment, "author").value_or(0), parentId, replyTo, replyToUser,
            json::string(comment, "content").value_or(QString()), created);
        qint64 step = 0;
        for (const Json &user : comment.value("likes", Json::array()))
            db.run("INSERT INTO comment_likes (comment_id, user_id, created_at) VALUES (?, ?, ?)", id, user.get<qint64>(),
                created + 1000 * ++step);
    }
    // Rows were inserted with zero counters, so the totals are derived once all comments and likes
    // exist. Replies count towards their root, and only while published.
    db.run("UPDATE comments SET like_count = (SELECT COUNT(*) FROM comment_likes l WHERE l.comment_id = comments.id),"
           " reply_count = (SELECT COUNT(*) FROM comments r WHERE r.parent_id = comments.id AND r.state = 'published')");
    db.run("UPDATE posts SET comment_count = (SELECT COUNT(*) FROM comments c WHERE c.post_id = posts.id"
           " AND c.state = 'published')");
}

void CommentModule::registerRoutes(ServerContext &context)
{
    // The presenter comes first because the comment resource is constructed with a reference to
    // it.
    m_presenter = std::make_unique<CommentPresenter>(context);
    m_comments = std::make_unique<CommentResource>(context, *m_presenter);
    m_likes = std::make_unique<CommentLikeResource>(context);
    m_comments->registerRoutes();
    m_likes->registerRoutes();
}
