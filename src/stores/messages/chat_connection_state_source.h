#pragma once

#include "models/im/im_connection_state.h"
#include "providers/provider.h"

// The chat connection as the notification preference synchroniser sees it: its state now, read fresh at every
// checkpoint. The connection controller's side provides it (services/im/im_connection_providers.cpp), so the
// synchroniser and its sources never include the controller; tests hand in their own state.
extern const Provider<ImConnectionState> imPreferenceSyncConnectionStateProvider;
