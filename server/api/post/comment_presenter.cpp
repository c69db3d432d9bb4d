/*
 * Turns comment rows read through kSelect into JSON for CommentResource. present() makes one
 * object per row in row order, after a single query has gathered the viewer's likes for the whole
 * batch. presentRoots() passes its rows through present(), fetches the first replies of all those
 * roots with one windowed query, and passes each group through present() again. The caller decides
 * filter, order and page size of the rows handed in.
 */
#include "api/post/comment_presenter.h"

#include "api/common/page_cursor.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "core/times.h"

#include <QHash>
#include <QSet>

// The inner join drops a comment whose author has no users row, while the left join keeps comments
// that answer nobody. The reply_ aliases keep the answered user apart from the author, since
// present() reads columns by name.
const char *const CommentPresenter::kSelect
    = "SELECT c.id, c.post_id, c.author_id, c.parent_id, c.reply_to_comment_id, c.reply_to_user_id, c.content,"
      " c.like_count, c.reply_count, c.state, c.created_at, u.nickname, u.avatar_path, r.nickname AS reply_nickname,"
      " r.avatar_path AS reply_avatar FROM comments c JOIN users u ON u.id = c.author_id"
      " LEFT JOIN users r ON r.id = c.reply_to_user_id";

CommentPresenter::CommentPresenter(ServerContext &context)
    : m_context(context)
{
}

// Reads the counter stored on the post, which CommentResource moves by one in create() and
// remove(), instead of counting comments.
qint64 CommentPresenter::commentCount(qint64 postId) const
{
    return m_context.db.scalar(0, "SELECT comment_count FROM posts WHERE id = ?", postId);
}

Json CommentPresenter::present(const std::vector<SqlRow> &rows, qint64 viewerId) const
{
    Json items = Json::array();
    if (rows.empty())
        return items;
    const PostPresenter people(m_context);
    QList<qint64> ids;
    for (const SqlRow &row : rows)
        ids.append(row.integer("id"));
    QSet<qint64> liked;
    // Without a positive viewer id the query is skipped and is_liked comes out false on each
    // comment.
    if (viewerId > 0) {
        for (const SqlRow &row : m_context.db.rows("SELECT comment_id FROM comment_likes WHERE user_id = ?"
                                                   " AND comment_id IN (SELECT value FROM json_each(?))",
                 viewerId, PostPresenter::idList(ids)))
            liked.insert(row.integer(0));
    }
    for (const SqlRow &row : rows) {
        const qint64 id = row.integer("id");
        // Any state but published hides the text and reads as deleted in status;
        // presentation_state still carries the exact state.
        const bool published = row.text("state") == QLatin1String("published");
        Json comment = Json::object();
        comment["id"] = id;
        comment["post_id"] = row.integer("post_id");
        comment["author"] = people.author(row.integer("author_id"), row.text("nickname"), row.text("avatar_path"));
        comment["content"] = published ? Json(json::utf8(row.text("content"))) : Json(nullptr);
        comment["like_count"] = row.integer("like_count");
        comment["reply_count"] = row.integer("reply_count");
        Json viewer = Json::object();
        viewer["is_liked"] = liked.contains(id);
        comment["viewer"] = std::move(viewer);
        comment["created_at"] = json::utf8(times::iso(row.integer("created_at")));
        comment["status"] = published ? "published" : "deleted";
        comment["presentation_state"] = json::utf8(row.text("state"));
        comment["parent_id"] = row.isNull("parent_id") ? Json(nullptr) : Json(row.integer("parent_id"));
        comment["reply_to_comment_id"]
            = row.isNull("reply_to_comment_id") ? Json(nullptr) : Json(row.integer("reply_to_comment_id"));
        comment["reply_to_author"] = row.isNull("reply_to_user_id")
            ? Json(nullptr)
            : people.author(row.integer("reply_to_user_id"), row.text("reply_nickname"), row.text("reply_avatar"));
        // Placeholders that give roots and replies the same shape; presentRoots() overwrites them
        // on roots.
        comment["replies"] = Json::array();
        comment["replies_next_cursor"] = nullptr;
        comment["replies_has_more"] = false;
        items.push_back(std::move(comment));
    }
    return items;
}

Json CommentPresenter::presentRoots(const std::vector<SqlRow> &rows, qint64 viewerId) const
{
    Json roots = present(rows, viewerId);
    if (roots.empty())
        return roots;
    QList<qint64> ids;
    for (const SqlRow &row : rows)
        ids.append(row.integer("id"));
    // One more reply than is shown tells whether a further page exists.
    const QByteArray sql = QByteArray("SELECT * FROM (SELECT page.*, ROW_NUMBER() OVER (PARTITION BY page.parent_id"
                                      " ORDER BY page.created_at, page.id) AS position FROM (")
        + kSelect
        + " WHERE c.parent_id IN (SELECT value FROM json_each(?)) AND c.state = 'published') AS page)"
          " WHERE position <= ? ORDER BY parent_id, created_at, id";
    // With kPreviewReplies at 2 the bound is 3, so a root with five replies yields its positions 1
    // to 3 here.
    std::vector<SqlRow> replyRows
        = m_context.db.rows(sql.constData(), PostPresenter::idList(ids), qint64(kPreviewReplies + 1));
    QHash<qint64, std::vector<SqlRow>> byRoot;
    for (SqlRow &row : replyRows)
        byRoot[row.integer("parent_id")].push_back(std::move(row));
    for (Json &root : roots) {
        // A root without replies gets an empty list from operator[], hence no replies and a null
        // cursor.
        std::vector<SqlRow> &replies = byRoot[root["id"].get<qint64>()];
        const bool more = qsizetype(replies.size()) > kPreviewReplies;
        if (more)
            replies.resize(kPreviewReplies);
        root["replies"] = present(replies, viewerId);
        root["replies_has_more"] = more;
        // Time and id of the last reply shown, in the order CommentResource::list() uses under
        // parent_id, so the same cursor continues the thread there.
        root["replies_next_cursor"] = more
            ? Json(json::utf8(pageCursor::encode({replies.back().integer("created_at"), replies.back().integer("id")})))
            : Json(nullptr);
    }
    return roots;
}
