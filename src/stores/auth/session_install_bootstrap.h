#pragma once

#include "platform/session/auth_token_snapshot.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class SecureSessionPersistence;
class SharedPreferencesInstallMarkerStore;

// Restores the stored session at start-up, first discarding one that survived from an earlier
// installation. Runs before the provider container exists.
class SessionInstallBootstrap final {
public:
    SessionInstallBootstrap(std::shared_ptr<SecureSessionPersistence> persistence,
        std::shared_ptr<SharedPreferencesInstallMarkerStore> installMarker);

    // Every failure (a damaged snapshot, the marker write) reaches the caller.
    [[nodiscard]] QCoro::Task<std::optional<AuthTokenSnapshot>> restore() const;

private:
    std::shared_ptr<SecureSessionPersistence> m_persistence;
    std::shared_ptr<SharedPreferencesInstallMarkerStore> m_installMarker;
};
