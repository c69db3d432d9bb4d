/*
 * Forwards to one Broadcast; a change published inside a handler is delivered completely before
 * the outer delivery continues.
 */
#include "providers/changes/entity_change_bus.h"

#include <utility>

EntityChangeBus::EntityChangeBus(QObject *parent)
    : QObject(parent)
{
}

void EntityChangeBus::publish(const EntityChange &change)
{
    m_changes.emit(change);
}

BroadcastConnection EntityChangeBus::subscribe(QObject *context, Handler handler)
{
    return m_changes.subscribe(context, std::move(handler));
}
