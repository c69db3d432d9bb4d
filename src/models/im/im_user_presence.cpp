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
