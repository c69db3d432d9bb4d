/*
 * Turns the badge position into a list of two texts in the preferences and back, checking each
 * part on the way in because stored text can be malformed.
 */
#include "components/diagnostics/environment_badge_position.h"

#include "platform/storage/preferences_store.h"

#include <algorithm>
#include <cmath>

std::optional<EnvironmentBadgePosition> EnvironmentBadgePosition::read(const PreferencesStore &preferences)
{
    const std::optional<QStringList> stored = preferences.getStringList(kKey);
    if (!stored || stored->size() != 2)
        return std::nullopt;
    bool ok = false;
    const double fraction = stored->at(1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(fraction))
        return std::nullopt;
    EnvironmentBadgePosition position;
    // A first text other than "right" docks the badge left.
    position.dockRight = stored->at(0) == QLatin1String("right");
    position.fraction = std::clamp(fraction, 0.0, 1.0);
    return position;
}

void EnvironmentBadgePosition::save(PreferencesStore &preferences) const
{
    const QStringList value {dockRight ? QStringLiteral("right") : QStringLiteral("left"), QString::number(fraction)};
    (void)preferences.setStringList(kKey, value);
}
