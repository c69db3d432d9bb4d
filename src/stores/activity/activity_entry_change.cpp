/*
 * Builds the "entry published" change, with the activity id as decimal text and the post id as
 * payload, and publishes it.
 */
#include "stores/activity/activity_entry_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange ActivityEntryChange::of(qint64 activityId, qint64 postId)
{
    return EntityChange { kActivity, QString::number(activityId), kEntryPublished, QVariant::fromValue(postId) };
}

void ActivityEntryChange::publish(EntityChangeBus &bus, qint64 activityId, qint64 postId)
{
    bus.publish(of(activityId, postId));
}
