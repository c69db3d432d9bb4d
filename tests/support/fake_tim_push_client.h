#pragma once

#include "platform/push/tim_push_client.h"

#include <functional>

namespace testsupport {

// A push client that counts its calls; unregister runs `onUnregister` when set (to hold it back or fail it)
// and otherwise completes at once.
class FakeTimPushClient final : public TimPushClient {
public:
    QCoro::Task<void> unregister() override
    {
        ++unregisterCalls;
        if (onUnregister) {
            auto running = onUnregister();
            co_await std::move(running);
        }
    }
    void dispose() override { ++disposeCalls; }

    int unregisterCalls = 0;
    int disposeCalls = 0;
    std::function<QCoro::Task<void>()> onUnregister;
};

} // namespace testsupport
