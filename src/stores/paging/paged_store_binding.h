#pragma once

#include "providers/provider_subscription.h"

class EntityChangeBus;
class PagedStore;
class ProviderContainer;
class Ref;
struct SessionIdentity;

// Ties a paged store to the session identity it isolates by (results of an older identity are dropped, a new one
// clears the rows) and, given a change bus, to the entity changes published on it, for the life of the store. It
// loads nothing: its owner starts it when the list is wanted.
void bindPagedStore(PagedStore &store, const SessionIdentity &session, EntityChangeBus *changes = nullptr);

// The same for a screen holder that follows the account: the container's session identity now and every later
// one, for as long as the holder keeps the subscription.
[[nodiscard]] ProviderSubscription bindPagedStore(PagedStore &store, ProviderContainer &container);

// Wires a paged store built by a provider's factory to the session identity (followed for the life of the store)
// and to the entity change bus, then loads its first page.
void bindPagedStore(Ref &ref, PagedStore &store);
