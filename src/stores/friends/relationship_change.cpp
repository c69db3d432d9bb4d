/*
 * Builds, publishes and recognises one kind of entity change, and lets a provider invalidate
 * itself when such a change arrives, for one user or for all.
 */
#include "stores/friends/relationship_change.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/ref.h"

EntityChange RelationshipChange::of(qint64 userId)
{
    return EntityChange { EntityChange::kUser, QString::number(userId), kRelationship, {} };
}

bool RelationshipChange::matches(const EntityChange &change)
{
    return change.is(EntityChange::kUser, kRelationship);
}

void RelationshipChange::publish(EntityChangeBus &bus, qint64 userId)
{
    bus.publish(of(userId));
}

void RelationshipChange::reloadOn(Ref &ref, std::optional<qint64> userId)
{
    // The listener runs after this call has returned, so it keeps its own copy of the reference.
    const Ref self = ref;
    const std::optional<QString> id = userId ? std::optional<QString>(QString::number(*userId)) : std::nullopt;
    listenToEntityChanges(ref, [self, id](const EntityChange &change) {
        if (matches(change) && (!id || change.id == *id) && self.mounted())
            self.invalidateSelf();
    });
}
