/*
 * Turns a sync trigger into the fixed text that diagnostics carry, with one return per enumerator
 * and a fallback after the switch.
 */
#include "services/im/im_preference_sync_trigger.h"

QString toString(ImPreferenceSyncTrigger trigger)
{
    switch (trigger) {
    case ImPreferenceSyncTrigger::Automatic:
        return QStringLiteral("automatic");
    case ImPreferenceSyncTrigger::Connected:
        return QStringLiteral("connected");
    case ImPreferenceSyncTrigger::Foreground:
        return QStringLiteral("foreground");
    case ImPreferenceSyncTrigger::Login:
        return QStringLiteral("login");
    case ImPreferenceSyncTrigger::Manual:
        return QStringLiteral("manual");
    case ImPreferenceSyncTrigger::Reauthentication:
        return QStringLiteral("reauthentication");
    case ImPreferenceSyncTrigger::Retry:
        return QStringLiteral("retry");
    case ImPreferenceSyncTrigger::SdkReset:
        return QStringLiteral("sdkReset");
    }
    // Reached only by a value that matches no enumerator, such as a cast integer. The switch has
    // no default, so a compiler that checks enum switches can point out a new enumerator without a
    // name.
    return QStringLiteral("automatic");
}
