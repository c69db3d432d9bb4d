#include "platform/capture/screen_capture_monitor.h"

QCoro::Task<std::optional<ScreenCaptureSignal>> ScreenCaptureMonitor::getState() const
{
    co_return std::nullopt;
}

QCoro::Task<void> ScreenCaptureMonitor::setMonitoringEnabled(bool) const
{
    co_return;
}

const Provider<std::shared_ptr<ScreenCaptureMonitor>> screenCaptureMonitorProvider(
    "screenCaptureMonitorProvider", [](Ref &) { return std::make_shared<ScreenCaptureMonitor>(); });
