/*
 * Turns the service's status number into a presence, and a presence into its label.
 */
#include "models/im/im_user_presence.h"

ImUserPresence imUserPresenceFromStatusType(int statusType)
{
    switch (statusType) {
    case 1:
        return ImUserPresence::Online;
    case 2:
        return ImUserPresence::Offline;
    case 3:
        return ImUserPresence::UnLoggedIn;
    default:
        return ImUserPresence::Unknown;
    }
}

QString imPresenceLabel(ImUserPresence presence)
{
    switch (presence) {
    case ImUserPresence::Online:
        return QStringLiteral("在线");
    // Signed out shares the offline label, so the text cannot tell the two apart.
    case ImUserPresence::Offline:
    case ImUserPresence::UnLoggedIn:
        return QStringLiteral("离线");
    // Leaves the switch for the empty label.
    case ImUserPresence::Unknown:
        break;
    }
    return {};
}
