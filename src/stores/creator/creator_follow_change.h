#pragma once

#include "providers/broadcast.h"
#include "providers/changes/entity_change.h"
#include "stores/creator/creator_follow_event.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EntityChangeBus;

// A completed follow or unfollow on the change bus: the creator's id, and the coordinator's event as the payload.
// Every list that shows the creator applies it in place.
struct CreatorFollowChange final {
    static inline const QString kCreator = QStringLiteral("creator");

    [[nodiscard]] static EntityChange of(const CreatorFollowEvent &event);
    // The event a change carries; none for every other change.
    [[nodiscard]] static std::optional<CreatorFollowEvent> eventOf(const EntityChange &change);
    // Hands every follow event published on bus from now on to receive, until context is destroyed.
    static BroadcastConnection subscribe(
        EntityChangeBus &bus, QObject *context, std::function<void(const CreatorFollowEvent &)> receive);
};
