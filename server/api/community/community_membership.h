#pragma once

#include <QtGlobal>

struct ServerContext;

// Joining and leaving a community; the member count follows the members. Joining twice or leaving a community
// one is not in changes nothing and says so.
class CommunityMembership final {
public:
    explicit CommunityMembership(ServerContext &context);

    // Whether the call changed the membership; a 404 for an unknown community.
    bool join(qint64 communityId, qint64 userId);
    // A 422 for the owner, who cannot leave the own community.
    bool leave(qint64 communityId, qint64 userId);
    [[nodiscard]] qint64 memberCount(qint64 communityId) const;

private:
    void requireCommunity(qint64 communityId) const;

    ServerContext &m_context;
};
