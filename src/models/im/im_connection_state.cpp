/*
 * Maps each connection state to its text with a switch that has one case per enumerator.
 */
#include "models/im/im_connection_state.h"

QString toString(ImConnectionState state)
{
    // Without a default case, a compiler that warns about unhandled enumerators can point out a
    // newly added state.
    switch (state) {
    case ImConnectionState::Idle:
        return QStringLiteral("ImConnectionState.idle");
    case ImConnectionState::Connecting:
        return QStringLiteral("ImConnectionState.connecting");
    case ImConnectionState::Connected:
        return QStringLiteral("ImConnectionState.connected");
    case ImConnectionState::Reconnecting:
        return QStringLiteral("ImConnectionState.reconnecting");
    case ImConnectionState::Disconnected:
        return QStringLiteral("ImConnectionState.disconnected");
    case ImConnectionState::KickedOut:
        return QStringLiteral("ImConnectionState.kickedOut");
    case ImConnectionState::Failed:
        return QStringLiteral("ImConnectionState.failed");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}
