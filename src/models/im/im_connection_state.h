#pragma once

#include <QString>

// The chat connection as the connection controller and the screens see it. The chat client itself only
// reports connecting, connected, failed, kickedOut and disconnected; idle and reconnecting are the
// controller's.
enum class ImConnectionState { Idle, Connecting, Connected, Reconnecting, Disconnected, KickedOut, Failed };

// "ImConnectionState." followed by the value name.
[[nodiscard]] QString toString(ImConnectionState state);
