#pragma once

#include "providers/changes/entity_change.h"

#include <QString>

class EntityChangeBus;
class Ref;

// The change that says the copies of an entity may be out of date (one id, or every one of its kind when the id is
// empty): the user pulled a screen to refresh or asked to try again, or a service reported events that touch it.
// Whatever holds such a copy reads it again; the screen that asks never reaches into the holder. A feature names its
// kinds beside the store that owns the entity.
struct StaleChange final {
    static inline const QString kStale = QStringLiteral("stale");

    [[nodiscard]] static EntityChange of(const QString &kind, const QString &id = {});
    // Whether the change makes a copy of (kind, id) stale: a stale change of that kind, and of that id or of none.
    [[nodiscard]] static bool concerns(const EntityChange &change, const QString &kind, const QString &id = {});
    static void publish(EntityChangeBus &bus, const QString &kind, const QString &id = {});

    // The value of the provider behind ref is read again after every change from now on that concerns (kind, id).
    static void reloadOn(Ref &ref, const QString &kind, const QString &id = {});
};
