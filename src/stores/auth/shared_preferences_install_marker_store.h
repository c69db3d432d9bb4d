#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class PreferencesStore;

// Tells the first start after an installation from later ones. The credential store survives an
// uninstall on some systems while the preferences do not, so a missing marker means any stored session
// belongs to an earlier installation.
class SharedPreferencesInstallMarkerStore final {
public:
    explicit SharedPreferencesInstallMarkerStore(std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] static QString markerKey();
    [[nodiscard]] static QString deviceIdKey();

    // True once marked, or when a device id exists (an installation that predates the marker).
    [[nodiscard]] QCoro::Task<bool> wasInstalled() const;
    // Throws ClientError::sessionState("Unable to persist installation marker") when the preferences refuse.
    [[nodiscard]] QCoro::Task<void> markInstalled() const;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};
