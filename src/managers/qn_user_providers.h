#pragma once

#include "managers/qn_current_user_controller.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"

#include <memory>

class QNUserManager;

// The container's current-user manager: made with the container, over no preferences (loads give none and
// writes fail) unless start-up overrides it with the manager it restored the user into; tests override it
// with a manager of their own.
extern const Provider<QNUserManager *> qnUserManagerProvider;
extern const NotifierProvider<QNCurrentUserController> qnCurrentUserProvider;
// Kept alive by the root view for its effect: when the session ends or changes account, the previous
// user's record is removed from memory and from the preferences.
extern const Provider<bool> qnUserCacheLifecycleProvider;
