#pragma once

#include "providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

// The platform's notification clean-up at sign-out. The desktop keeps nothing to clean: its notifications carry
// their session and are refused once it ended, so clean() completes at once.
class NotificationCleanup {
public:
    virtual ~NotificationCleanup() = default;
    [[nodiscard]] virtual QCoro::Task<void> clean() = 0;
};

class NativeNotificationCleanup final : public NotificationCleanup {
public:
    QCoro::Task<void> clean() override { co_return; }
};

extern const Provider<std::shared_ptr<NotificationCleanup>> notificationCleanupProvider;
