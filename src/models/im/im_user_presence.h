#pragma once

#include <QString>

// A peer's presence in the messaging service.
enum class ImUserPresence { Online, Offline, UnLoggedIn, Unknown };

// The service's user status type: 1 online, 2 offline, 3 signed out of the service, anything else unknown.
[[nodiscard]] ImUserPresence imUserPresenceFromStatusType(int statusType);

// The conversation screen's status text while the chat connection is connected: "在线" for online,
// "离线" for offline and signed out of the service, empty for unknown.
[[nodiscard]] QString imPresenceLabel(ImUserPresence presence);
