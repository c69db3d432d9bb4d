#pragma once

// A peer's presence in the messaging service.
enum class ImUserPresence { Online, Offline, UnLoggedIn, Unknown };

// The service's user status type: 1 online, 2 offline, 3 signed out of the service, anything else unknown.
[[nodiscard]] ImUserPresence imUserPresenceFromStatusType(int statusType);
