/*
 * Restores the session at start-up; without an install marker it first clears the stored one, so
 * the load then finds the signed-out marker and returns none.
 */
#include "stores/auth/session_install_bootstrap.h"

#include "stores/auth/secure_session_persistence.h"
#include "stores/auth/shared_preferences_install_marker_store.h"

#include <utility>

SessionInstallBootstrap::SessionInstallBootstrap(std::shared_ptr<SecureSessionPersistence> persistence,
    std::shared_ptr<SharedPreferencesInstallMarkerStore> installMarker)
    : m_persistence(std::move(persistence))
    , m_installMarker(std::move(installMarker))
{
}

QCoro::Task<std::optional<AuthTokenSnapshot>> SessionInstallBootstrap::restore() const
{
    // Copies: the coroutine must not depend on this object after its first suspension.
    const auto persistence = m_persistence;
    const auto installMarker = m_installMarker;
    if (!co_await installMarker->wasInstalled()) {
        // Clear before marking: if the clear fails, the marker stays unset and the next start
        // tries again.
        co_await persistence->clear();
        co_await installMarker->markInstalled();
    }
    co_return co_await persistence->load();
}
