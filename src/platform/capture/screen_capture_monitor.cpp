/*
 * Supplies the capture monitor through a provider typed as the interface, so its users do not
 * depend on the desktop class.
 */
#include "platform/capture/screen_capture_monitor.h"

#include "platform/capture/desktop_screen_capture_monitor.h"

const Provider<std::shared_ptr<ScreenCaptureMonitor>> screenCaptureMonitorProvider(
    "screenCaptureMonitorProvider", [](Ref &) -> std::shared_ptr<ScreenCaptureMonitor> {
        return std::make_shared<DesktopScreenCaptureMonitor>();
    });
