/*
 * Reads the installation id and first-open time from the preferences, or creates and stores both.
 * An id is reused only together with a time that parses; otherwise the two are replaced as a pair.
 * Nothing is awaited, so the reads and writes run through in one go.
 */
#include "services/companion/companion_installation.h"

#include "platform/crypto/crypto.h"
#include "platform/storage/preferences_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"

QCoro::Task<CompanionInstallation> CompanionInstallation::observe(PreferencesStore &preferences, Clock &clock)
{
    const std::optional<QString> storedId = preferences.getString(kIdKey);
    const std::optional<Instant> storedAt = Instant::parseIso(preferences.getString(kFirstObservedKey).value_or(QString()));
    if (storedId && storedAt)
        co_return CompanionInstallation {*storedId, *storedAt};

    CompanionInstallation fresh {Crypto::uuidV4(), clock.now()};
    if (!preferences.setString(kIdKey, fresh.installationId))
        throw ClientError::companionStorage(QStringLiteral("Unable to store the companion installation id"));
    // Stored as ISO text in UTC, which parseIso must be able to read on the next call.
    if (!preferences.setString(kFirstObservedKey, fresh.firstOpenAt.toIsoUtc()))
        throw ClientError::companionStorage(QStringLiteral("Unable to store the companion installation time"));
    co_return fresh;
}
