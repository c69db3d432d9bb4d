#pragma once

#include "providers/provider.h"

#include <functional>
#include <memory>

class EntityChangeBus;
class Ref;
struct EntityChange;

// The one bus of entity changes for the life of the process; it is not tied to a session, since a change
// concerns only stores that still show the entity.
extern const Provider<std::shared_ptr<EntityChangeBus>> entityChangeBusProvider;

// Hands every change published from now on to `receive` until the value of the provider behind `ref` is disposed
// (rebuilt or gone): how a provider's holder applies changes made elsewhere.
void listenToEntityChanges(Ref &ref, std::function<void(const EntityChange &)> receive);
