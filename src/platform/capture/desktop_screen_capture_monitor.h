#pragma once

#include "platform/capture/screen_capture_monitor.h"

// This desktop build has no capture detector: there is never a current signal, enabling monitoring does nothing
// and the signal stream never emits, so the group capture code settles at "unsupported".
class DesktopScreenCaptureMonitor final : public ScreenCaptureMonitor {
public:
    QCoro::Task<std::optional<ScreenCaptureSignal>> getState() override;
    QCoro::Task<void> setMonitoringEnabled(bool enabled) override;
};
