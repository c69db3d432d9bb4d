// What the chat connection tells the push and notification-preference side: which login is current (the push
// binding and recipient), whether the app counts as in the foreground, and the clean-up of the push registration.

#include "services/im/im_connection_controller.h"

#include "services/im/im_preference_sync_trigger.h"

void ImConnectionController::beginPushBinding()
{
}

void ImConnectionController::completePushBinding(const ImSession &)
{
}

void ImConnectionController::setPushRecipient(std::optional<QString>)
{
}

void ImConnectionController::setPreferenceForeground(bool)
{
}

QCoro::Task<void> ImConnectionController::waitForPreferenceWrites()
{
    co_return;
}

QCoro::Task<void> ImConnectionController::cleanPushRegistration()
{
    co_return;
}

std::optional<qint64> ImConnectionController::pushCleanupFailureCode(std::exception_ptr)
{
    return std::nullopt;
}

QCoro::Task<void> ImConnectionController::runPreferenceSync(ImPreferenceSyncTrigger, std::function<bool()>)
{
    co_return;
}
