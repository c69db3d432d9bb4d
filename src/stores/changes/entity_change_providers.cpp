/*
 * Creates the shared entity change bus, watching no other provider that could rebuild it.
 */
#include "stores/changes/entity_change_providers.h"

#include "providers/ref.h"
#include "stores/changes/entity_change_bus.h"

const Provider<std::shared_ptr<EntityChangeBus>> entityChangeBusProvider(
    "entityChangeBusProvider", [](Ref &) { return std::make_shared<EntityChangeBus>(); });
