/*
 * Translates between follow events and the general changes of the bus. What of() packs, eventOf()
 * unpacks, and subscribe() relies on eventOf() to drop everything else.
 */
#include "stores/creator/creator_follow_change.h"

#include "providers/changes/entity_change_bus.h"

EntityChange CreatorFollowChange::of(const CreatorFollowEvent &event)
{
    return EntityChange { kCreator, QString::number(event.creatorId), EntityChange::kFollowed, QVariant::fromValue(event) };
}

std::optional<CreatorFollowEvent> CreatorFollowChange::eventOf(const EntityChange &change)
{
    // The payload's type is checked as well as kind and action, because reading a QVariant of an
    // unrelated type would yield a default event instead of none.
    if (!change.is(kCreator, EntityChange::kFollowed) || change.payload.metaType() != QMetaType::fromType<CreatorFollowEvent>())
        return std::nullopt;
    return change.payload.value<CreatorFollowEvent>();
}

BroadcastConnection CreatorFollowChange::subscribe(
    EntityChangeBus &bus, QObject *context, std::function<void(const CreatorFollowEvent &)> receive)
{
    return bus.subscribe(context, [receive = std::move(receive)](const EntityChange &change) {
        if (const std::optional<CreatorFollowEvent> event = eventOf(change))
            receive(*event);
    });
}
