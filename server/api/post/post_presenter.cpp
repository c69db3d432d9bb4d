/*
 * Turns post ids into the JSON records that lists and detail answers share. The main method writes
 * the ids as one JSON array text, queries pictures, topics, viewer marks and the posts separately,
 * and joins the results in memory by post id. The single-post and page methods are thin wrappers
 * over it, so a post looks the same whether it is read alone or in a list. Nothing is kept between
 * calls: the one member is the context, which supplies the database and the absolute addresses.
 */
#include "api/post/post_presenter.h"

#include "api/common/page_cursor.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"
#include "store/media_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

PostPresenter::PostPresenter(ServerContext &context)
    : m_context(context)
{
}

// Binds postList as a single parameter, so the statement text is the same for one id or a hundred.
// A post the viewer did not mark is simply absent from the set.
PostPresenter::ViewerMarks PostPresenter::viewerMarks(qint64 viewerId, const QString &postList) const
{
    Database &db = m_context.db;
    ViewerMarks marks;
    for (const SqlRow &row : db.rows("SELECT post_id FROM post_likes WHERE user_id = ?"
                                     " AND post_id IN (SELECT value FROM json_each(?))",
             viewerId, postList))
        marks.liked.insert(row.integer(0));
    for (const SqlRow &row : db.rows("SELECT post_id FROM post_bookmarks WHERE user_id = ?"
                                     " AND post_id IN (SELECT value FROM json_each(?))",
             viewerId, postList))
        marks.bookmarked.insert(row.integer(0));
    return marks;
}

// Ids 3 and 7 give [3,7], and an empty list gives [], from which json_each yields no rows. The ids
// are numbers, so nothing needs escaping.
QString PostPresenter::idList(const QList<qint64> &ids)
{
    QStringList segments;
    segments.reserve(ids.size());
    for (const qint64 id : ids)
        segments.append(QString::number(id));
    return QLatin1Char('[') + segments.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString PostPresenter::preview(const QString &content, int length)
{
    // simplified() trims the ends and turns each run of whitespace, line breaks included, into one
    // space, so the length is measured on the text as shown. With the default of 80, a line of 85
    // characters keeps its first 80 and gains the ellipsis; a line of exactly 80 stays whole.
    QString line = content.simplified();
    if (line.size() > length)
        line = line.left(length) + QStringLiteral("…");
    return line;
}

std::string PostPresenter::url(const QString &path) const
{
    return json::utf8(m_context.absoluteUrl(path));
}

Json PostPresenter::author(qint64 userId, const QString &nickname, const QString &avatarPath) const
{
    Json author = Json::object();
    author["id"] = userId;
    author["display_name"] = json::utf8(nickname);
    author["nickname"] = json::utf8(nickname);
    author["avatar_url"] = url(avatarPath);
    author["is_deleted_user"] = false;
    return author;
}

// Collects the side data in hashes keyed by post id before it reads the posts, so each record is
// finished in one pass without queries of its own. The ids must be distinct, because the last loop
// moves each record out of its hash.
Json PostPresenter::present(const QList<qint64> &ids, qint64 viewerId) const
{
    Json items = Json::array();
    if (ids.isEmpty())
        return items;
    Database &db = m_context.db;
    const QString list = idList(ids);

    QHash<qint64, Json> assets;
    for (const SqlRow &row : db.rows("SELECT post_id, position, asset_id, path, width, height FROM post_assets"
                                     " WHERE post_id IN (SELECT value FROM json_each(?)) ORDER BY post_id, position",
             list)) {
        const std::string address = url(row.text("path"));
        Json asset = Json::object();
        asset["asset_id"] = json::utf8(row.text("asset_id"));
        asset["order"] = row.integer("position");
        asset["display_url"] = address;
        asset["thumbnail_url"] = address;
        asset["preview_url"] = address;
        asset["download_url"] = address;
        asset["url"] = address;
        asset["width"] = row.integer("width");
        asset["height"] = row.integer("height");
        asset["mime_type"] = MediaStore::contentTypeOf(row.text("path")).toStdString();
        // For the first picture of a post, operator[] inserts a null, which becomes an array here;
        // later pictures append in the position order of the query.
        Json &of = assets[row.integer("post_id")];
        if (of.is_null())
            of = Json::array();
        of.push_back(std::move(asset));
    }
    QHash<qint64, Json> topics;
    for (const SqlRow &row : db.rows("SELECT pt.post_id, t.id, t.name, t.sort_order FROM post_topics pt"
                                     " JOIN content_topics t ON t.id = pt.topic_id"
                                     " WHERE pt.post_id IN (SELECT value FROM json_each(?)) ORDER BY pt.post_id, pt.position",
             list)) {
        Json topic = Json::object();
        topic["id"] = row.integer("id");
        topic["name"] = json::utf8(row.text("name"));
        topic["sort_order"] = row.integer("sort_order");
        Json &of = topics[row.integer("post_id")];
        if (of.is_null())
            of = Json::array();
        of.push_back(std::move(topic));
    }
    QSet<qint64> liked;
    QSet<qint64> bookmarked;
    QSet<qint64> followed;
    // A viewerId of zero or less skips these queries and leaves the sets empty, so is_liked,
    // is_bookmarked and is_following all come out false.
    if (viewerId > 0) {
        ViewerMarks marks = viewerMarks(viewerId, list);
        liked = std::move(marks.liked);
        bookmarked = std::move(marks.bookmarked);
        // This set holds creator ids, not post ids like the other two, so it has to be looked up
        // with the post's creator_id.
        for (const SqlRow &row : db.rows("SELECT f.creator_id FROM creator_follows f WHERE f.follower_id = ? AND f.creator_id IN"
                                         " (SELECT p.creator_id FROM posts p WHERE p.id IN (SELECT value FROM json_each(?)))",
                 viewerId, list))
            followed.insert(row.integer(0));
    }

    QHash<qint64, Json> posts;
    // The LEFT JOIN keeps posts that belong to no community. The inner join on users leaves out a
    // post whose author has no row.
    for (const SqlRow &row : db.rows(
             "SELECT p.id, p.author_id, p.post_type, p.creator_id, p.community_id, p.title, p.content, p.location_text,"
             " p.show_location, p.view_count, p.like_count, p.comment_count, p.published_at, u.nickname, u.avatar_path,"
             " c.name AS community_name FROM posts p JOIN users u ON u.id = p.author_id"
             " LEFT JOIN communities c ON c.id = p.community_id"
             " WHERE p.status = 'published' AND p.id IN (SELECT value FROM json_each(?))",
             list)) {
        const qint64 id = row.integer("id");
        // take() returns a null for a post without pictures; it is replaced so that clients get an
        // empty array. Topics are handled the same way below.
        Json pictures = assets.take(id);
        if (pictures.is_null())
            pictures = Json::array();
        const QString content = row.text("content");
        Json post = Json::object();
        post["id"] = id;
        post["post_type"] = json::utf8(row.text("post_type"));
        post["author"] = author(row.integer("author_id"), row.text("nickname"), row.text("avatar_path"));
        post["title"] = json::utf8(row.text("title"));
        post["content_preview"] = json::utf8(preview(content));
        post["content"] = json::utf8(content);
        // The cover is the picture with the lowest position, or an empty string when there is
        // none. Both it and asset_count must be read before pictures is moved into the record.
        const std::string cover = pictures.empty() ? std::string() : pictures.front()["url"].get<std::string>();
        post["cover_url"] = cover;
        post["cover_display_url"] = cover;
        post["asset_count"] = pictures.size();
        post["assets"] = std::move(pictures);
        Json postTopics = topics.take(id);
        post["topics"] = postTopics.is_null() ? Json::array() : std::move(postTopics);
        if (row.isNull("community_id")) {
            post["community"] = nullptr;
        } else {
            Json community = Json::object();
            community["id"] = row.integer("community_id");
            community["name"] = json::utf8(row.text("community_name"));
            post["community"] = std::move(community);
        }
        const bool hasCreator = !row.isNull("creator_id");
        post["creator_id"] = hasCreator ? Json(row.integer("creator_id")) : Json(nullptr);
        post["location_text"] = row.isNull("location_text") ? Json(nullptr) : Json(json::utf8(row.text("location_text")));
        post["show_location"] = row.integer("show_location") != 0;
        post["published_at"] = json::utf8(times::iso(row.integer("published_at")));
        post["view_count"] = row.integer("view_count");
        post["like_count"] = row.integer("like_count");
        post["comment_count"] = row.integer("comment_count");
        Json viewer = Json::object();
        viewer["is_liked"] = liked.contains(id);
        viewer["is_bookmarked"] = bookmarked.contains(id);
        post["viewer"] = std::move(viewer);
        post["is_following"] = hasCreator && followed.contains(row.integer("creator_id"));
        posts.insert(id, std::move(post));
    }
    // The posts query promises no order, so walking ids restores the caller's. With ids 9, 4, 7
    // and post 4 deleted, the answer holds 9 and then 7.
    for (const qint64 id : ids) {
        const auto it = posts.find(id);
        if (it != posts.end())
            items.push_back(std::move(*it));
    }
    return items;
}

std::optional<Json> PostPresenter::presentOne(qint64 id, qint64 viewerId) const
{
    Json items = present({id}, viewerId);
    if (items.empty())
        return std::nullopt;
    return std::move(items.front());
}

Json PostPresenter::page(const IdPage &page, qint64 viewerId) const
{
    // Unpublished posts drop out in present, so there may be fewer items than page.ids; the page
    // is handed on beside them.
    Json data = pageCursor::pageOf(present(page.ids, viewerId), page);
    data["comment_presentation"] = "v2";
    return data;
}
