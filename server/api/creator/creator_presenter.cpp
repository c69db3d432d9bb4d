/*
 * Turns creator rows into the JSON that lists and the creator page show. A list is built in
 * batches: the ids become one JSON array text, a few grouped queries collect figures per creator,
 * and the records are then put back into the caller's order. The single-creator page starts from
 * the same summary and adds what only that page needs. Category names are read once and kept for
 * later calls.
 */
#include "api/creator/creator_presenter.h"

#include "api/post/post_presenter.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"

#include <QHash>
#include <QSet>

namespace {

// The zero defaults matter: a creator without published posts has no row in the grouped query, and
// the hash lookup then yields this value.
struct PostFigures {
    qint64 posts = 0;
    qint64 likes = 0;
    qint64 featured = 0;
};

} // namespace

CreatorPresenter::CreatorPresenter(ServerContext &context)
    : m_context(context)
{
}

// Keeps the order of the codes, skips entries that are not strings, and gives an empty array for
// anything but an array.
Json CreatorPresenter::categories(const Json &codes) const
{
    Json items = Json::array();
    if (!codes.is_array())
        return items;
    // Filled on first use, so the categories must be seeded before the first call. While the table
    // is empty the hash stays empty and the query runs again each time.
    if (m_categoryNames.isEmpty()) {
        for (const SqlRow &row : m_context.db.rows("SELECT code, name FROM creator_categories"))
            m_categoryNames.insert(row.text("code"), row.text("name"));
    }
    for (const Json &code : codes) {
        if (!code.is_string())
            continue;
        const QString text = json::text(code.get<std::string>());
        Json item = Json::object();
        item["code"] = code;
        // A code without a stored name is shown as its own name rather than dropped.
        item["name"] = json::utf8(m_categoryNames.value(text, text));
        items.push_back(std::move(item));
    }
    return items;
}

// json_each unpacks the list text into rows, so one bound parameter carries any number of ids.
QSet<qint64> CreatorPresenter::followedBy(qint64 viewerId, const QString &creatorList) const
{
    QSet<qint64> followed;
    for (const SqlRow &row : m_context.db.rows("SELECT creator_id FROM creator_follows WHERE follower_id = ?"
                                               " AND creator_id IN (SELECT value FROM json_each(?))",
             viewerId, creatorList))
        followed.insert(row.integer(0));
    return followed;
}

// Runs the same few queries however many ids are asked for, instead of several per creator. Ids
// without a creator or without a user row are left out, so the result can be shorter than ids.
Json CreatorPresenter::present(const QList<qint64> &ids, qint64 viewerId) const
{
    Json items = Json::array();
    if (ids.isEmpty())
        return items;
    Database &db = m_context.db;
    const QString list = PostPresenter::idList(ids);
    QHash<qint64, PostFigures> figures;
    // Only published posts count, for the likes and featured figures as well as for the number of
    // posts.
    for (const SqlRow &row : db.rows("SELECT creator_id, COUNT(*) AS posts, SUM(like_count) AS likes,"
                                     " SUM(is_featured) AS featured FROM posts WHERE status = 'published'"
                                     " AND creator_id IN (SELECT value FROM json_each(?)) GROUP BY creator_id",
             list))
        figures.insert(row.integer("creator_id"), {row.integer("posts"), row.integer("likes"), row.integer("featured")});
    QHash<qint64, qint64> communities;
    for (const SqlRow &row : db.rows("SELECT owner_id, COUNT(*) AS count FROM communities"
                                     " WHERE owner_id IN (SELECT value FROM json_each(?)) GROUP BY owner_id",
             list))
        communities.insert(row.integer("owner_id"), row.integer("count"));
    // A viewer id of 0 or below means nobody is signed in; the follow query is skipped and
    // is_following is false throughout.
    const QSet<qint64> followed = viewerId > 0 ? followedBy(viewerId, list) : QSet<qint64>();
    QHash<qint64, Json> creators;
    // Nickname and avatar come from users, where the creator has the same id; the inner join drops
    // a creator whose user row is missing.
    for (const SqlRow &row : db.rows("SELECT c.id, c.intro, c.cover_path, c.started_at, c.follower_count, c.contacts,"
                                     " c.main_interests, c.categories, u.nickname, u.avatar_path FROM creators c"
                                     " JOIN users u ON u.id = c.id WHERE c.id IN (SELECT value FROM json_each(?))",
             list)) {
        const qint64 id = row.integer("id");
        const PostFigures counts = figures.value(id);
        Json creator = Json::object();
        creator["id"] = id;
        creator["display_name"] = json::utf8(row.text("nickname"));
        creator["avatar_url"] = json::utf8(m_context.absoluteUrl(row.text("avatar_path")));
        creator["intro"] = json::utf8(row.text("intro"));
        creator["follower_count"] = row.integer("follower_count");
        creator["like_count"] = counts.likes;
        creator["post_count"] = counts.posts;
        creator["community_count"] = communities.value(id);
        creator["started_at"] = json::utf8(times::iso(row.integer("started_at")));
        creator["featured_count"] = counts.featured;
        Json contacts = row.json("contacts");
        Json shown = Json::object();
        // Only these three keys leave the server, and all three are present in the answer, empty
        // where nothing is stored. The stored values have to be strings, because the typed lookup
        // throws on another type.
        for (const char *key : {"weibo", "xiaohongshu", "bilibili"})
            shown[key] = contacts.is_object() ? contacts.value(key, std::string()) : std::string();
        creator["contacts"] = std::move(shown);
        creator["is_following"] = followed.contains(id);
        creator["is_self"] = id == viewerId;
        creator["cover_url"] = json::utf8(m_context.absoluteUrl(row.text("cover_path")));
        creator["main_interests"] = categories(row.json("main_interests"));
        creator["categories"] = categories(row.json("categories"));
        creators.insert(id, std::move(creator));
    }
    // SQL returns the rows in no promised order, so walking ids restores the caller's ranking.
    // Each record is moved out of the hash, which relies on ids holding no duplicates.
    for (const qint64 id : ids) {
        const auto it = creators.find(id);
        if (it != creators.end())
            items.push_back(std::move(*it));
    }
    return items;
}

// Calls present with a single id, so the page and the lists agree on the shared fields; an empty
// result there means the creator is unknown.
std::optional<Json> CreatorPresenter::detail(qint64 id, qint64 viewerId) const
{
    Json summaries = present({id}, viewerId);
    if (summaries.empty())
        return std::nullopt;
    Json data = std::move(summaries.front());
    Database &db = m_context.db;
    const std::optional<SqlRow> creator
        = db.row("SELECT entry_community_id, chat_groups, pinned_post_ids FROM creators WHERE id = ?", id);

    // Set to null first so that the key is present even when no entry community is stored or its
    // row no longer exists.
    data["entry_community"] = nullptr;
    if (creator && !creator->isNull("entry_community_id")) {
        // The subquery counts the viewer's membership rows, and anything above 0 becomes
        // is_joined.
        if (const std::optional<SqlRow> community
            = db.row("SELECT c.id, c.name, (SELECT COUNT(*) FROM community_members m WHERE m.community_id = c.id"
                     " AND m.user_id = ?) AS joined FROM communities c WHERE c.id = ?",
                viewerId, creator->integer("entry_community_id"))) {
            Json entry = Json::object();
            entry["id"] = community->integer("id");
            entry["name"] = json::utf8(community->text("name"));
            entry["is_joined"] = community->integer("joined") > 0;
            data["entry_community"] = std::move(entry);
        }
    }
    Json communities = Json::array();
    for (const SqlRow &row : db.rows("SELECT id, name, member_count, post_count FROM communities WHERE owner_id = ?"
                                     " ORDER BY id",
             id)) {
        Json community = Json::object();
        community["id"] = row.integer("id");
        community["name"] = json::utf8(row.text("name"));
        community["member_count"] = row.integer("member_count");
        community["post_count"] = row.integer("post_count");
        communities.push_back(std::move(community));
    }
    data["communities"] = std::move(communities);
    const Json groups = creator ? creator->json("chat_groups") : Json();
    // Stored text that does not hold an array is answered as an empty list, so clients can iterate
    // without a check.
    data["chat_groups"] = groups.is_array() ? groups : Json::array();
    Json directChat = Json::object();
    // Needs a signed-in viewer other than the creator: viewer 7 may write to creator 9, but not to
    // 7, and viewer 0 to nobody.
    directChat["can_start"] = viewerId > 0 && viewerId != id;
    Json target = Json::object();
    target["im_user_id"] = json::utf8(chatIds::imUserId(id));
    directChat["target"] = std::move(target);
    data["direct_chat"] = std::move(directChat);
    Json pinned = Json::array();
    const Json pinnedIds = creator ? creator->json("pinned_post_ids") : Json();
    if (pinnedIds.is_array()) {
        // One query per pinned id keeps the stored pin order. The ids must be numbers. A post that
        // is gone, unpublished or belongs to another creator is skipped, so stale pins disappear
        // without the stored list being changed.
        for (const Json &postId : pinnedIds) {
            const std::optional<SqlRow> post = db.row(
                "SELECT p.id, p.title, p.content, p.view_count, p.like_count,"
                " (SELECT a.path FROM post_assets a WHERE a.post_id = p.id ORDER BY a.position LIMIT 1) AS cover"
                " FROM posts p WHERE p.id = ? AND p.status = 'published' AND p.creator_id = ?",
                postId.get<qint64>(), id);
            if (!post)
                continue;
            Json work = Json::object();
            work["post_id"] = post->integer("id");
            const QString title = post->text("title");
            // An untitled post is labelled with a preview of its content. The cover is the asset
            // with the lowest position, or an empty path when the post has none.
            work["title"] = json::utf8(title.isEmpty() ? PostPresenter::preview(post->text("content"), 24) : title);
            work["cover_url"] = json::utf8(m_context.absoluteUrl(post->isNull("cover") ? QString() : post->text("cover")));
            work["view_count"] = post->integer("view_count");
            work["like_count"] = post->integer("like_count");
            pinned.push_back(std::move(work));
        }
    }
    data["pinned_works"] = std::move(pinned);
    data["user_id"] = id;
    data["is_owner"] = id == viewerId;
    data["comment_presentation"] = "v2";
    return data;
}
