#include "stores/paging/paged_store_binding.h"

#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/ref.h"
#include "stores/paging/paged_store.h"

#include <QPointer>

void bindPagedStore(Ref &ref, PagedStore &store)
{
    store.setSessionIdentity(ref.read(sessionIdentityProvider));
    const QPointer<PagedStore> self(&store);
    ref.listen(sessionIdentityProvider, [self](const SessionIdentity &next) {
        if (self)
            self->setSessionIdentity(next);
    });
    store.followChanges(*ref.read(entityChangeBusProvider));
    store.start();
}
