#pragma once

#include "platform/capture/group_capture_persistence.h"

#include <memory>

class PlatformMessenger;

// The journal kept by the host over "com.pelvorix.cobo/screen_capture_control" ("readQueue", "writeQueue" with
// {"value": text}, "clearQueue"; standard method codec). A host without a handler for the channel has no journal:
// reading answers none, clearing does nothing, and writing fails. This desktop build installs no handler for it,
// so its journal stays empty. Every other channel error reaches the caller.
class NativeGroupCapturePersistence final : public GroupCapturePersistence {
public:
    explicit NativeGroupCapturePersistence(std::shared_ptr<PlatformMessenger> messenger);

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<void> write(QString text) override;
    QCoro::Task<void> clear() override;

private:
    std::shared_ptr<PlatformMessenger> m_messenger;
};
