/*
 * Creates the shared bus and ties a listener's subscription to the life of a provider's value.
 */
#include "providers/changes/entity_change_providers.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/ref.h"

#include <QObject>

const Provider<std::shared_ptr<EntityChangeBus>> entityChangeBusProvider(
    "entityChangeBusProvider", [](Ref &) { return std::make_shared<EntityChangeBus>(); });

void listenToEntityChanges(Ref &ref, std::function<void(const EntityChange &)> receive)
{
    // The subscription's context lives exactly as long as the provider's value.
    auto subscriber = std::make_shared<QObject>();
    // The returned connection can be dropped, since the subscription ends with its context.
    ref.read(entityChangeBusProvider)->subscribe(subscriber.get(), std::move(receive));
    // This callback keeps the context alive after the function returns.
    ref.onDispose([subscriber]() mutable { subscriber.reset(); });
}
