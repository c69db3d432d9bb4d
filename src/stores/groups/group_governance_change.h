#pragma once

#include "providers/changes/entity_change.h"

#include <QString>
#include <QtGlobal>

class EntityChangeBus;

// The change that says a group's management changed (an owner handed over, an admin made or unmade) and the
// service has carried it out: whatever counts or lists the group's management notices reads them again. The id is
// the chat service's group id; the payload the group's number on the platform.
struct GroupGovernanceChange final {
    static inline const QString kGovernanceChanged = QStringLiteral("governance_changed");

    [[nodiscard]] static EntityChange of(const QString &chatGroupId, qint64 groupNumber);
    [[nodiscard]] static bool matches(const EntityChange &change);
    static void publish(EntityChangeBus &bus, const QString &chatGroupId, qint64 groupNumber);
};
