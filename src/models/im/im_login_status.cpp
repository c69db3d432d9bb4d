/*
 * Gives each login status a fixed text; the switch has no default, and a value outside the
 * enumerators yields a null string.
 */
#include "models/im/im_login_status.h"

QString toString(ImSdkLoginStatus status)
{
    switch (status) {
    case ImSdkLoginStatus::LoggedIn:
        return QStringLiteral("ImSdkLoginStatus.loggedIn");
    case ImSdkLoginStatus::LoggingIn:
        return QStringLiteral("ImSdkLoginStatus.loggingIn");
    case ImSdkLoginStatus::LoggedOut:
        return QStringLiteral("ImSdkLoginStatus.loggedOut");
    case ImSdkLoginStatus::Unknown:
        return QStringLiteral("ImSdkLoginStatus.unknown");
    }
    return {};
}
