/*
 * Turns community ids into the JSON objects that clients receive, including what the viewer may do
 * in each. It collects the viewer's roles, the owner-only communities and the community rows in
 * separate queries, then joins them in memory, so the number of queries doesn't grow with the
 * number of ids. Ids without a community are left out.
 */
#include "api/community/community_presenter.h"

#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "store/database.h"

#include <QHash>
#include <QSet>

CommunityPresenter::CommunityPresenter(ServerContext &context)
    : m_context(context)
{
}

Json CommunityPresenter::present(const QList<qint64> &ids, qint64 viewerId) const
{
    Json items = Json::array();
    if (ids.isEmpty())
        return items;
    // The whole list is bound as one JSON text that json_each unpacks, so the SQL stays the same
    // for any number of ids.
    const QString list = PostPresenter::idList(ids);
    QHash<qint64, QString> roles;
    // Without a signed-in viewer roles stays empty, and every community then shows as not joined.
    if (viewerId > 0) {
        for (const SqlRow &row : m_context.db.rows("SELECT community_id, role FROM community_members WHERE user_id = ?"
                                                   " AND community_id IN (SELECT value FROM json_each(?))",
                 viewerId, list))
            roles.insert(row.integer("community_id"), row.text("role"));
    }
    QSet<qint64> ownerOnly;
    for (const SqlRow &row : m_context.db.rows("SELECT community_id FROM community_owner_only_posting"
                                               " WHERE community_id IN (SELECT value FROM json_each(?))",
             list))
        ownerOnly.insert(row.integer("community_id"));
    QHash<qint64, Json> communities;
    // The LEFT JOIN keeps a community whose owner has no users row.
    for (const SqlRow &row : m_context.db.rows(
             "SELECT c.id, c.name, c.description, c.cover_path, c.member_count, c.post_count, c.version, c.owner_id,"
             " u.nickname FROM communities c LEFT JOIN users u ON u.id = c.owner_id"
             " WHERE c.id IN (SELECT value FROM json_each(?))",
             list)) {
        const qint64 id = row.integer("id");
        Json community = Json::object();
        community["id"] = id;
        community["name"] = json::utf8(row.text("name"));
        community["description"] = json::utf8(row.text("description"));
        community["cover_url"] = json::utf8(m_context.absoluteUrl(row.text("cover_path")));
        community["member_count"] = row.integer("member_count");
        community["post_count"] = row.integer("post_count");
        community["version"] = row.integer("version");
        Json creator = Json::object();
        creator["id"] = row.integer("owner_id");
        creator["display_name"] = json::utf8(row.text("nickname"));
        community["creator"] = std::move(creator);
        // Rights follow the membership role, not owner_id. In an owner-only community the owner
        // can post but not leave, a plain member can leave but not post, and anyone else can do
        // neither. A viewer who hasn't joined still gets the role "member", so is_joined is what
        // tells them apart.
        const auto role = roles.constFind(id);
        const bool joined = role != roles.constEnd();
        const bool owner = joined && *role == QLatin1String("owner");
        Json viewer = Json::object();
        viewer["is_joined"] = joined;
        viewer["role"] = joined ? json::utf8(*role) : std::string("member");
        viewer["can_post"] = owner || (joined && !ownerOnly.contains(id));
        viewer["can_comment"] = viewerId > 0;
        viewer["can_manage_content"] = owner;
        viewer["can_leave"] = joined && !owner;
        community["viewer"] = std::move(viewer);
        communities.insert(id, std::move(community));
    }
    // The IN query promises no order, so the caller's order, which carries the sorting of a page,
    // is restored here. Objects are moved out of the hash, so each id should occur only once in
    // ids.
    for (const qint64 id : ids) {
        const auto it = communities.find(id);
        if (it != communities.end())
            items.push_back(std::move(*it));
    }
    return items;
}

std::optional<Json> CommunityPresenter::presentOne(qint64 id, qint64 viewerId) const
{
    // An unknown id gives an empty array, which becomes nullopt so that callers can answer not
    // found.
    Json items = present({id}, viewerId);
    if (items.empty())
        return std::nullopt;
    return std::move(items.front());
}
