#pragma once

#include "platform/capture/screen_capture_monitor.h"

#include <QList>

#include <stdexcept>

// Test double of the capture detector: tests emit signals and stream errors, set the current state and make the
// monitoring switch fail; every switch is logged.
class FakeScreenCaptureMonitor final : public ScreenCaptureMonitor {
public:
    QCoro::Task<std::optional<ScreenCaptureSignal>> getState() override
    {
        ++stateReads;
        if (failState)
            throw std::runtime_error("capture state unreadable");
        co_return currentState;
    }
    QCoro::Task<void> setMonitoringEnabled(bool enabled) override
    {
        if (failSwitch)
            throw std::runtime_error("monitoring switch failed");
        switches.append(enabled);
        co_return;
    }

    void emitSignal(const ScreenCaptureSignal &signal) { m_signals.emit(signal); }
    void emitError(const QString &error) { m_errors.emit(error); }

    std::optional<ScreenCaptureSignal> currentState;
    QList<bool> switches;
    int stateReads = 0;
    bool failState = false;
    bool failSwitch = false;
};
