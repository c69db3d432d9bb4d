#pragma once

#include "providers/provider.h"

#include <memory>

class EntityChangeBus;

// The one bus of entity changes for the life of the process; it is not tied to a session, since a change
// concerns only stores that still show the entity.
extern const Provider<std::shared_ptr<EntityChangeBus>> entityChangeBusProvider;
