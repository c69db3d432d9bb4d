/*
 * Lets a user list, follow and unfollow creators, and join a creator's entry community. Follows
 * are rows in creator_follows, while creators.follower_count is a stored total that is worked out
 * again whenever a follow row comes or goes. Following and unfollowing share one method and may be
 * repeated: a repeat succeeds with "changed" false. Joining is left to CommunityMembership, which
 * also reports whether anything changed.
 */
#include "api/creator/creator_follow_resource.h"

#include "api/common/page_cursor.h"
#include "api/community/community_membership.h"
#include "api/creator/creator_presenter.h"
#include "api/post/social_notices.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

CreatorFollowResource::CreatorFollowResource(ServerContext &context, CreatorPresenter &creators,
    CommunityMembership &membership)
    : m_context(context)
    , m_creators(creators)
    , m_membership(membership)
{
}

void CreatorFollowResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    const QString one = v1(QStringLiteral("/me/followed-creators/:creator_id"));
    router.add("GET", v1(QStringLiteral("/me/followed-creators")), [this](ApiRequest &request) { return list(request); });
    router.add("PUT", one, [this](ApiRequest &request) { return setFollowing(request, true); });
    router.add("DELETE", one, [this](ApiRequest &request) { return setFollowing(request, false); });
    router.add("POST", v1(QStringLiteral("/creators/:creator_id/entry-community-memberships")),
        [this](ApiRequest &request) { return enterCommunity(request); }, {RouteAccess::User, true});
}

ApiReply CreatorFollowResource::list(ApiRequest &request)
{
    const pageCursor::After after = pageCursor::after(request.cursor());
    const int limit = request.limit(20, 50);
    // Newest first, with creator_id deciding between equal times. After a cursor at time 1000 and
    // id 7, the page goes on with rows older than 1000, or at 1000 with an id below 7; comparing
    // the time alone would drop follows made in the same millisecond. One row more than the limit
    // is read, 21 for 20, to show whether another page follows.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT creator_id, created_at FROM creator_follows WHERE follower_id = ?"
        " AND (? = 0 OR created_at < ? OR (created_at = ? AND creator_id < ?))"
        " ORDER BY created_at DESC, creator_id DESC LIMIT ?",
        request.userId(), after.given, after.at, after.at, after.id, qint64(limit) + 1);
    const IdPage page = pageCursor::keysetPage(rows, limit);
    return ApiReply::ok(pageCursor::pageOf(m_creators.present(page.ids, request.userId()), page));
}

// The creator must exist and must not be the caller, for unfollowing as much as for following;
// both are checked before anything is written.
ApiReply CreatorFollowResource::setFollowing(ApiRequest &request, bool following)
{
    const qint64 creatorId = request.idParam(QStringLiteral("creator_id"));
    Database &db = m_context.db;
    if (db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", creatorId) == 0)
        throw ApiError::notFound(QStringLiteral("创作者不存在"));
    if (creatorId == request.userId())
        throw ApiError::unprocessable(42201, QStringLiteral("不能关注自己"));
    bool changed = false;
    db.transaction([&] {
        if (following)
            db.run("INSERT OR IGNORE INTO creator_follows (follower_id, creator_id, created_at) VALUES (?, ?, ?)",
                request.userId(), creatorId, times::nowMs());
        else
            db.run("DELETE FROM creator_follows WHERE follower_id = ? AND creator_id = ?", request.userId(), creatorId);
        // Read straight after the insert or delete, since the UPDATE below would replace the
        // count. It is 0 when the follow was already there, or already gone.
        changed = db.changes() > 0;
        if (changed)
            db.run("UPDATE creators SET follower_count = base_followers"
                   " + (SELECT COUNT(*) FROM creator_follows f WHERE f.creator_id = creators.id) WHERE id = ?",
                creatorId);
        // Only a new follow sends a notice; repeating the PUT does not notify the creator again.
        if (changed && following)
            socialNotices::followed(m_context, creatorId, request.userId());
    });
    Json data = Json::object();
    data["creator_id"] = creatorId;
    data["is_following"] = following;
    data["follower_count"] = db.scalar(0, "SELECT follower_count FROM creators WHERE id = ?", creatorId);
    data["changed"] = changed;
    data["projection_pending"] = false;
    return ApiReply::ok(data);
}

ApiReply CreatorFollowResource::enterCommunity(ApiRequest &request)
{
    const qint64 creatorId = request.idParam(QStringLiteral("creator_id"));
    const std::optional<SqlRow> creator
        = m_context.db.row("SELECT entry_community_id FROM creators WHERE id = ?", creatorId);
    if (!creator)
        throw ApiError::notFound(QStringLiteral("创作者不存在"));
    // The creator exists but has no entry community, which gets its own message although the
    // status is 404 as well.
    if (creator->isNull("entry_community_id"))
        throw ApiError::notFound(QStringLiteral("该创作者暂未开通社区"));
    const qint64 communityId = creator->integer("entry_community_id");
    const bool changed = m_membership.join(communityId, request.userId());
    Json community = Json::object();
    community["id"] = communityId;
    community["name"] = json::utf8(m_context.db.row("SELECT name FROM communities WHERE id = ?", communityId)->text("name"));
    // True whether or not the join changed anything; "changed" tells a new member from one who
    // already belonged.
    community["is_joined"] = true;
    Json data = Json::object();
    data["community"] = std::move(community);
    data["changed"] = changed;
    return ApiReply::ok(data);
}
