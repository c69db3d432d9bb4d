#pragma once

#include <qcoro/qcorotask.h>

// Where a saved push preference would be applied to the messaging client.
class PushQuietHoursSync {
public:
    virtual ~PushQuietHoursSync() = default;

    [[nodiscard]] virtual QCoro::Task<void> syncIfConnected() = 0;
};
