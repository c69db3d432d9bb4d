#pragma once

#include "providers/changes/entity_change.h"

#include <QtGlobal>

class EntityChangeBus;

// The change that says the user's membership of a group changed (joined, left, removed, members or managers
// changed, an application decided): a screen of group g reloads on a change of g or of group 0, which stands for
// every group. The payload is the group's new change generation.
struct ChatGroupMembershipChange final {
    static inline const QString kMembership = QStringLiteral("membership");

    [[nodiscard]] static EntityChange of(qint64 chatGroupId, qint64 generation);
    [[nodiscard]] static bool matches(const EntityChange &change);
    // Whether a screen of the group must reload for the change.
    [[nodiscard]] static bool concerns(const EntityChange &change, qint64 chatGroupId);
    static void publish(EntityChangeBus &bus, qint64 chatGroupId, qint64 generation);
};
