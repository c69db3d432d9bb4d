#pragma once

// Why a notification-preference synchronisation runs.
enum class ImPreferenceSyncTrigger { Automatic, Connected, Foreground, Login, Manual, Reauthentication, Retry, SdkReset };
