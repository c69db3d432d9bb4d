#include "managers/qn_current_user_controller.h"

#include "managers/qn_user_manager.h"

QNCurrentUserController::QNCurrentUserController(QNUserManager &manager)
    : StateHolder<std::optional<QNUser>>(manager.currentUser())
{
    // Bound to this holder: the connection ends when the provider disposes it.
    connect(&manager, &QNUserManager::changed, this, [this, &manager] { setState(manager.currentUser()); });
}
