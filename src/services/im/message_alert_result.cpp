/*
 * Maps each alert outcome to a fixed text, spelled like its enumerator, for use in the
 * diagnostics.
 */
#include "services/im/message_alert_result.h"

QString toString(MessageAlertResult result)
{
    // There is no default case, so the compiler can warn when an outcome is added without a name.
    // Renaming an enumerator does not change its text, which has to be edited separately.
    switch (result) {
    case MessageAlertResult::notificationRequested:
        return QStringLiteral("notificationRequested");
    case MessageAlertResult::notificationFailed:
        return QStringLiteral("notificationFailed");
    case MessageAlertResult::playbackRequested:
        return QStringLiteral("playbackRequested");
    case MessageAlertResult::playbackFailed:
        return QStringLiteral("playbackFailed");
    case MessageAlertResult::preferencesSuppressed:
        return QStringLiteral("preferencesSuppressed");
    case MessageAlertResult::preferencesUnavailable:
        return QStringLiteral("preferencesUnavailable");
    case MessageAlertResult::permissionDenied:
        return QStringLiteral("permissionDenied");
    case MessageAlertResult::soundDisabled:
        return QStringLiteral("soundDisabled");
    case MessageAlertResult::foregroundSuppressed:
        return QStringLiteral("foregroundSuppressed");
    case MessageAlertResult::notConnected:
        return QStringLiteral("notConnected");
    }
    // Reached when the value matches no enumerator, for instance after a cast from an integer.
    return QStringLiteral("unknown");
}
