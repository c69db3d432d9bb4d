/*
 * Keeps one integer, the completed guide version, in a shared PreferencesStore under a fixed key,
 * narrowing the stored 64-bit value to int on the way back. The in-memory form drops what it is
 * given.
 */
#include "stores/onboarding/intro_guide_persistence.h"

#include "platform/storage/preferences_store.h"

#include <limits>
#include <stdexcept>
#include <utility>

SharedPreferencesIntroGuidePersistence::SharedPreferencesIntroGuidePersistence(
    std::shared_ptr<PreferencesStore> preferences)
    : m_preferences(std::move(preferences))
{
}

QString SharedPreferencesIntroGuidePersistence::versionKey()
{
    return QStringLiteral("marovane_intro_guide_version");
}

int SharedPreferencesIntroGuidePersistence::readCompletedVersion() const
{
    const std::optional<qint64> stored = m_preferences->getInt(versionKey());
    if (!stored)
        return 0;
    // A value beyond int (only a hand-edited file holds one) still counts as completed.
    if (*stored > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    // Clamped like the upper end, so the cast below stays in range: a stored -5000000000 reads as
    // -2147483648.
    if (*stored < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(*stored);
}

QCoro::Task<void> SharedPreferencesIntroGuidePersistence::writeCompletedVersion(int version)
{
    // A refused write leaves through the returned task as an exception, so the caller sees it when
    // awaiting.
    if (!m_preferences->setInt(versionKey(), version))
        throw std::runtime_error("Unable to persist the intro guide version");
    co_return;
}

QCoro::Task<void> MemoryIntroGuidePersistence::writeCompletedVersion(int)
{
    co_return;
}
