#pragma once

#include <qcoro/qcorotask.h>

// The chat service's push companion. The desktop has no push channel, so the client only has to give up the
// push binding of the account that signs out; a failure of the client is a timPushClientError().
class TimPushClient {
public:
    virtual ~TimPushClient() = default;

    // Removes this device's push binding of the signed-in chat account.
    [[nodiscard]] virtual QCoro::Task<void> unregister() = 0;
    // Once only; afterwards unregister() has nothing left to do.
    virtual void dispose() = 0;
};
