/*
 * Connects a paged store to the account's identity and, where a bus is given, to entity changes.
 * The container and Ref overloads pass the current identity through the first overload, then
 * listen for later ones.
 */
#include "stores/paging/paged_store_binding.h"

#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "stores/paging/paged_store.h"

#include <QPointer>

void bindPagedStore(PagedStore &store, const SessionIdentity &session, EntityChangeBus *changes)
{
    store.setSessionIdentity(session);
    if (changes)
        store.followChanges(*changes);
}

ProviderSubscription bindPagedStore(PagedStore &store, ProviderContainer &container)
{
    bindPagedStore(store, container.read(sessionIdentityProvider));
    // The listener can outlive the store, so it holds a QPointer, which turns null when the store
    // is destroyed.
    const QPointer<PagedStore> self(&store);
    return container.listen(sessionIdentityProvider, [self](const SessionIdentity &next) {
        if (self)
            self->setSessionIdentity(next);
    });
}

void bindPagedStore(Ref &ref, PagedStore &store)
{
    bindPagedStore(store, ref.read(sessionIdentityProvider), ref.read(entityChangeBusProvider).get());
    const QPointer<PagedStore> self(&store);
    ref.listen(sessionIdentityProvider, [self](const SessionIdentity &next) {
        if (self)
            self->setSessionIdentity(next);
    });
    // Comes last because a store without an authenticated identity loads nothing.
    store.start();
}
