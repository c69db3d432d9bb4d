#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Whether the signed-in user may send a one-to-one message to a chat user at all (asked before sending and before
// sharing into a chat).
class C2cSendAuthorizationRepository {
public:
    virtual ~C2cSendAuthorizationRepository() = default;

    // Request failures reach the caller as ApiExceptions; the caller decides what a failed check means.
    [[nodiscard]] virtual QCoro::Task<bool> canSendTo(QString imUserId) = 0;
};
