#pragma once

#include <qcoro/qcorotask.h>

struct ChatGroupDetail;

// The group's read-receipt switch, changed by its managers.
class GroupReadReceiptRepository {
public:
    virtual ~GroupReadReceiptRepository() = default;

    // Sends the detail's version as bare If-Match text; answers the changed group. Failures are ApiExceptions.
    [[nodiscard]] virtual QCoro::Task<ChatGroupDetail> update(ChatGroupDetail detail, bool enabled) = 0;
};
