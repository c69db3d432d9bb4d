/*
 * Builds, matches and publishes stale changes, and lets a provider subscribe its own value to them
 * so that a matching change invalidates it.
 */
#include "providers/changes/stale_change.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/ref.h"

EntityChange StaleChange::of(const QString &kind, const QString &id)
{
    return EntityChange { kind, id, kStale, {} };
}

bool StaleChange::concerns(const EntityChange &change, const QString &kind, const QString &id)
{
    return change.is(kind, kStale) && (change.id.isEmpty() || change.id == id);
}

void StaleChange::publish(EntityChangeBus &bus, const QString &kind, const QString &id)
{
    bus.publish(of(kind, id));
}

void StaleChange::reloadOn(Ref &ref, const QString &kind, const QString &id)
{
    // The callback outlives this call, so it captures a copy rather than the caller's reference.
    const Ref self = ref;
    listenToEntityChanges(ref, [self, kind, id](const EntityChange &change) {
        if (concerns(change, kind, id) && self.mounted())
            self.invalidateSelf();
    });
}
