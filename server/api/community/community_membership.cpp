/*
 * Adds and removes community members and keeps the stored member_count in step with them. Each
 * change writes the member row and the count in one transaction, so neither is kept without the
 * other. Both operations first make sure that the community exists, and memberCount reads the
 * stored number instead of counting rows.
 */
#include "api/community/community_membership.h"

#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/database.h"

CommunityMembership::CommunityMembership(ServerContext &context)
    : m_context(context)
{
}

void CommunityMembership::requireCommunity(qint64 communityId) const
{
    if (m_context.db.scalar(0, "SELECT COUNT(*) FROM communities WHERE id = ?", communityId) == 0)
        throw ApiError::notFound(QStringLiteral("社区不存在或已关闭"));
}

bool CommunityMembership::join(qint64 communityId, qint64 userId)
{
    requireCommunity(communityId);
    Database &db = m_context.db;
    bool changed = false;
    db.transaction([&] {
        db.run("INSERT OR IGNORE INTO community_members (community_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)",
            communityId, userId, times::nowMs());
        // Has to be read right after the insert, before another statement replaces it. It is 0
        // when the insert was ignored, and the count then stays as it is.
        changed = db.changes() > 0;
        if (changed)
            db.run("UPDATE communities SET member_count = member_count + 1 WHERE id = ?", communityId);
    });
    return changed;
}

bool CommunityMembership::leave(qint64 communityId, qint64 userId)
{
    requireCommunity(communityId);
    Database &db = m_context.db;
    const std::optional<SqlRow> member
        = db.row("SELECT role FROM community_members WHERE community_id = ? AND user_id = ?", communityId, userId);
    if (!member)
        return false;
    // Checked before the transaction, so a refused owner keeps both the row and the count.
    if (member->text("role") == QLatin1String("owner"))
        throw ApiError::unprocessable(42201, QStringLiteral("社区创建者不能退出自己的社区"));
    db.transaction([&] {
        db.run("DELETE FROM community_members WHERE community_id = ? AND user_id = ?", communityId, userId);
        // MAX keeps the count from going below zero.
        db.run("UPDATE communities SET member_count = MAX(member_count - 1, 0) WHERE id = ?", communityId);
    });
    return true;
}

qint64 CommunityMembership::memberCount(qint64 communityId) const
{
    return m_context.db.scalar(0, "SELECT member_count FROM communities WHERE id = ?", communityId);
}
