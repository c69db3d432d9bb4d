/*
 * Builds, recognises and publishes the community joined change, using one kind and name pair for
 * both sending and matching.
 */
#include "stores/community/community_membership_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange CommunityMembershipChange::of(qint64 communityId, bool isMember)
{
    return EntityChange { kCommunity, QString::number(communityId), kJoined, isMember };
}

bool CommunityMembershipChange::matches(const EntityChange &change)
{
    // The payload is not examined, so a change with isMember false matches too.
    return change.is(kCommunity, kJoined);
}

void CommunityMembershipChange::publish(EntityChangeBus &bus, qint64 communityId, bool isMember)
{
    bus.publish(of(communityId, isMember));
}
