#pragma once

#include "platform/session/session_identity.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/mine/mine_refresh_status_controller.h"
#include "viewmodels/mine/mine_view_model.h"

class Clock;

// The session identity the own profile belongs to: the session identity provider itself.
extern const Provider<SessionIdentity> &mineSessionKeyProvider;
// The system clock; tests move the retry wait with a fake one.
extern const Provider<Clock *> mineClockProvider;
// Kept alive. Builds again when the session identity, the authenticated flag, the next step, the termination
// barrier or a repository provider changes; the holder stays the same, and its state stays loading while the user
// is signed out, onboarding or a session ends. `read(mineViewModelProvider.notifier())` is the holder.
extern const NotifierProvider<MineViewModel> mineViewModelProvider;
// Kept alive; a new controller, not refreshing, for every session identity.
extern const NotifierProvider<MineRefreshStatusController> mineRefreshStatusProvider;
