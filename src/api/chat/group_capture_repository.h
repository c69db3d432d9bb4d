#pragma once

#include "async/cancel_token.h"

#include <qcoro/qcorotask.h>

struct GroupCaptureContext;
struct GroupCaptureEvent;

// The capture alerts of a group: the member's capture context and the reports of captures seen on this device.
// Failures are ApiExceptions.
class GroupCaptureRepository {
public:
    virtual ~GroupCaptureRepository() = default;

    [[nodiscard]] virtual QCoro::Task<GroupCaptureContext> fetchContext(qint64 chatGroupId) = 0;
    // Succeeds only when the service accepted the event; its client event id is the idempotency key.
    [[nodiscard]] virtual QCoro::Task<void> report(GroupCaptureEvent event, CancelTokenPtr cancelToken) = 0;
};
