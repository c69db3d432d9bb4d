/*
 * Joins two subscriptions, identity and companion status, into one callback, and turns their
 * current values into a Reading when the owner calls read(). Between readings it keeps the last
 * identity seen and the last settled failure.
 */
#include "viewmodels/companion/companion_status_watch.h"

#include "api/companion/companion_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"

CompanionStatusWatch::CompanionStatusWatch(ProviderContainer &container, std::function<void()> changed)
    : m_container(container)
    , m_identity(container.read(sessionIdentityProvider))
{
    m_identityListener = m_container.listen(sessionIdentityProvider, [changed](const SessionIdentity &) { changed(); });
    m_status = m_container.listen(
        companionStatusProvider, [changed](const AsyncValue<CompanionStatus> &) { changed(); });
}

CompanionStatusWatch::Reading CompanionStatusWatch::read()
{
    Reading reading;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    if (identity != m_identity) {
        // Storing the new identity makes accountChanged true for one reading only. The failure
        // flag is cleared because it described the previous account.
        m_identity = identity;
        m_failed = false;
        reading.accountChanged = true;
    }
    reading.status = m_container.read(companionStatusProvider);
    // While loading, the old flag stands: after a failure, a reload still reads as failed until it
    // succeeds.
    if (!reading.status.isLoading())
        m_failed = reading.status.hasError();
    reading.failed = m_failed;
    return reading;
}

void CompanionStatusWatch::retry()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kCompanionStatusKind);
}
