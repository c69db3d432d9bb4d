/*
 * Builds, recognises and publishes the membership change, with the group id carried as decimal
 * text in the entity id.
 */
#include "services/chat/chat_group_membership_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange ChatGroupMembershipChange::of(qint64 chatGroupId, qint64 generation)
{
    return EntityChange { EntityChange::kGroup, QString::number(chatGroupId), kMembership, generation };
}

bool ChatGroupMembershipChange::matches(const EntityChange &change)
{
    return change.is(EntityChange::kGroup, kMembership);
}

bool ChatGroupMembershipChange::concerns(const EntityChange &change, qint64 chatGroupId)
{
    // A change with id "0" concerns group 7 and group 9 alike; one with id "7" concerns group 7
    // alone.
    return matches(change) && (change.id == QLatin1String("0") || change.id == QString::number(chatGroupId));
}

void ChatGroupMembershipChange::publish(EntityChangeBus &bus, qint64 chatGroupId, qint64 generation)
{
    bus.publish(of(chatGroupId, generation));
}
