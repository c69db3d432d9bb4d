/*
 * Builds, recognises and publishes one kind of entity change. Matching looks at the entity kind
 * and change name alone, so a listener interested in one group must compare the id itself.
 */
#include "stores/groups/group_governance_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange GroupGovernanceChange::of(const QString &chatGroupId, qint64 groupNumber)
{
    return EntityChange { EntityChange::kGroup, chatGroupId, kGovernanceChanged, QVariant::fromValue(groupNumber) };
}

bool GroupGovernanceChange::matches(const EntityChange &change)
{
    return change.is(EntityChange::kGroup, kGovernanceChanged);
}

void GroupGovernanceChange::publish(EntityChangeBus &bus, const QString &chatGroupId, qint64 groupNumber)
{
    bus.publish(of(chatGroupId, groupNumber));
}
