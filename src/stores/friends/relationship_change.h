#pragma once

#include "providers/changes/entity_change.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class EntityChangeBus;
class Ref;

// The change that says the relationship with a user changed here (a friend removed, a user blocked): the
// friend list, the friend requests and their count, and what acts on that user read themselves again. The id is
// the user's id.
struct RelationshipChange final {
    static inline const QString kRelationship = QStringLiteral("relationship");

    [[nodiscard]] static EntityChange of(qint64 userId);
    [[nodiscard]] static bool matches(const EntityChange &change);
    static void publish(EntityChangeBus &bus, qint64 userId);

    // The value of the provider behind ref is read again after every relationship change from now on, or only
    // after one with that user when userId is given.
    static void reloadOn(Ref &ref, std::optional<qint64> userId = std::nullopt);
};
