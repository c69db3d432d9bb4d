/*
 * Packs a post into an EntityChange for the bus and, for receivers, unpacks it again with postOf.
 */
#include "stores/post/post_interaction_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange PostInteractionChange::of(const FeedPost &post)
{
    return EntityChange { EntityChange::kPost, QString::number(post.id), kInteractions, QVariant::fromValue(post) };
}

std::optional<FeedPost> PostInteractionChange::postOf(const EntityChange &change)
{
    // The payload's type is compared as well, since value<FeedPost>() on an unrelated type would
    // give a default-constructed post instead of none.
    if (!change.is(EntityChange::kPost, kInteractions) || change.payload.metaType() != QMetaType::fromType<FeedPost>())
        return std::nullopt;
    return change.payload.value<FeedPost>();
}

void PostInteractionChange::publish(EntityChangeBus &bus, const FeedPost &post)
{
    bus.publish(of(post));
}
