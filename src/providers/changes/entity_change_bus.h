#pragma once

#include "providers/broadcast.h"
#include "providers/changes/entity_change.h"

#include <QObject>

#include <functional>

// The process-wide road of entity changes: the store that owns an entity publishes what changed, and
// every store that shows the entity applies it in place, so no screen reaches into another to reload it.
// Delivery is synchronous, in subscription order; a subscriber may publish in turn.
class EntityChangeBus final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const EntityChange &)>;

    explicit EntityChangeBus(QObject *parent = nullptr);

    void publish(const EntityChange &change);
    // The handler runs until the connection is disconnected or `context` is destroyed.
    BroadcastConnection subscribe(QObject *context, Handler handler);
    [[nodiscard]] int subscriberCount() const { return m_changes.subscriberCount(); }

private:
    Broadcast<EntityChange> m_changes;
};
