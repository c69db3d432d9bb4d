/*
 * Supplies the sign-out clean-up under its interface type, so callers do not depend on the native
 * class.
 */
#include "services/push/notification_cleanup.h"

#include "providers/ref.h"

const Provider<std::shared_ptr<NotificationCleanup>> notificationCleanupProvider(
    "notificationCleanupProvider", [](Ref &) -> std::shared_ptr<NotificationCleanup> {
        return std::make_shared<NativeNotificationCleanup>();
    });
