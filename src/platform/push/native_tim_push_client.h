#pragma once

#include "platform/push/tim_push_client.h"
#include "providers/broadcast.h"

#include <QString>

#include <memory>

// The desktop's push client: there is no push channel to register with, so unregistering has nothing to undo
// and completes at once, and the stream of pushed texts carries nothing until dispose() closes it.
class NativeTimPushClient final : public TimPushClient {
public:
    [[nodiscard]] QCoro::Task<void> unregister() override;
    void dispose() override;

    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    [[nodiscard]] Broadcast<QString> &texts() { return m_texts; }

private:
    Broadcast<QString> m_texts;
    bool m_disposed = false;
};

[[nodiscard]] std::shared_ptr<TimPushClient> createTimPushClient();
