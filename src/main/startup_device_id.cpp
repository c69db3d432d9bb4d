/*
 * Makes the installation's device id from the clock and four random bytes, and keeps it in the
 * preferences so that later starts get the same one.
 */
#include "main/startup_device_id.h"

#include "platform/crypto/crypto.h"
#include "platform/storage/preferences_store.h"
#include "stores/auth/shared_preferences_install_marker_store.h"
#include "utils/clock.h"

#include <QtEndian>

#include <stdexcept>

QString StartupDeviceId::key()
{
    return SharedPreferencesInstallMarkerStore::deviceIdKey();
}

QString StartupDeviceId::create(const Clock &clock)
{
    const QByteArray bytes = Crypto::randomBytes(4);
    const quint32 random = qFromBigEndian<quint32>(bytes.constData());
    // Hexadecimal without padding: at 1700000000000000 microseconds, the bytes 00 00 01 ff give
    // "nuvo-1700000000000000-1ff", so the last part has one to eight digits.
    return QStringLiteral("nuvo-%1-%2").arg(clock.now().micros()).arg(random, 0, 16);
}

QString StartupDeviceId::readOrCreate(PreferencesStore &preferences, const Clock &clock)
{
    const std::optional<QString> stored = preferences.getString(key());
    if (stored && !stored->isEmpty())
        return *stored;
    const QString created = create(clock);
    if (!preferences.setString(key(), created))
        throw std::runtime_error("Unable to store the device id");
    return created;
}
