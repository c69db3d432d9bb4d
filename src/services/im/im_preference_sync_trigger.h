#pragma once

#include <QString>

// Why a notification-preference synchronisation was started; diagnostics carry the name. The connection
// controller passes login, reauthentication, sdkReset, connected and foreground; automatic, manual and retry
// belong to the synchroniser (manual additionally lets one friend write pass its attempt and strike limits).
enum class ImPreferenceSyncTrigger {
    Automatic,
    Connected,
    Foreground,
    Login,
    Manual,
    Reauthentication,
    Retry,
    SdkReset
};

// The name as diagnostics write it: "automatic", "connected", ..., "sdkReset".
[[nodiscard]] QString toString(ImPreferenceSyncTrigger trigger);
