/*
 * Decides from the preferences whether this installation has started before, and records that it
 * has. Both methods finish without suspending.
 */
#include "stores/auth/shared_preferences_install_marker_store.h"

#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/text.h"

#include <utility>

SharedPreferencesInstallMarkerStore::SharedPreferencesInstallMarkerStore(std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QString SharedPreferencesInstallMarkerStore::markerKey()
{
    return QStringLiteral("nuvo_install_marker_v1");
}

QString SharedPreferencesInstallMarkerStore::deviceIdKey()
{
    return QStringLiteral("nuvo_device_id");
}

QCoro::Task<bool> SharedPreferencesInstallMarkerStore::wasInstalled() const
{
    // A marker stored as false counts like a missing one, so the device id still decides.
    if (m_preferences->getBool(markerKey()).value_or(false))
        co_return true;
    const std::optional<QString> deviceId = m_preferences->getString(deviceIdKey());
    // An empty or blank id is no proof of an earlier start.
    co_return deviceId && !Text::isBlank(*deviceId);
}

QCoro::Task<void> SharedPreferencesInstallMarkerStore::markInstalled() const
{
    if (!m_preferences->setBool(markerKey(), true))
        throw ClientError::sessionState(QStringLiteral("Unable to persist installation marker"));
    co_return;
}
