/*
 * Answers no state and ignores the switch; both coroutines finish without suspending.
 */
#include "platform/capture/desktop_screen_capture_monitor.h"

QCoro::Task<std::optional<ScreenCaptureSignal>> DesktopScreenCaptureMonitor::getState()
{
    co_return std::nullopt;
}

QCoro::Task<void> DesktopScreenCaptureMonitor::setMonitoringEnabled(bool)
{
    co_return;
}
