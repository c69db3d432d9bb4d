#pragma once

#include "providers/ref.h"
#include "stores/mine/push_quiet_hours_sync.h"

// Makes sure the chat client exists and writes nothing: the notification preference synchroniser writes the push
// settings into the chat service and marks "account" pending while it has not.
class ImPushQuietHoursSync final : public PushQuietHoursSync {
public:
    explicit ImPushQuietHoursSync(Ref ref);

    [[nodiscard]] QCoro::Task<void> syncIfConnected() override;

private:
    Ref m_ref;
};
