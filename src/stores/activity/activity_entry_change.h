#pragma once

#include "providers/changes/entity_change.h"

#include <QString>
#include <QtGlobal>

class EntityChangeBus;

// The change that says the signed-in user published an entry to an activity: its detail (the own entry post,
// whether one may join) is read again the next time it is shown.
struct ActivityEntryChange final {
    static inline const QString kActivity = QStringLiteral("activity");
    static inline const QString kEntryPublished = QStringLiteral("entry_published"); // payload: the post id

    [[nodiscard]] static EntityChange of(qint64 activityId, qint64 postId);
    // Publishes it on the bus; whoever publishes a post for an activity calls this once the post exists.
    static void publish(EntityChangeBus &bus, qint64 activityId, qint64 postId);
};
