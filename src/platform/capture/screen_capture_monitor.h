#pragma once

#include "providers/broadcast.h"
#include "providers/provider.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <optional>

enum class ScreenCaptureState { Unknown, Inactive, Active, Unsupported };

// One report of the platform's screenshot or recording detection.
struct ScreenCaptureSignal final {
    bool isScreenshot = false; // a single screenshot; false for a change of capture state
    ScreenCaptureState state = ScreenCaptureState::Unknown; // of a state change
    QString captureKind; // "recording" for a screen recording, anything else another continuous capture
    QString platform;
    QString detector;
    qint64 nativeSequence = 0; // increasing per platform
    Instant observedAt;

    friend bool operator==(const ScreenCaptureSignal &, const ScreenCaptureSignal &) = default;
};

// What the operating system tells about screenshots and screen recordings: the current capture state, a switch
// for native monitoring, and a stream of signals (with a stream of failures of that stream).
class ScreenCaptureMonitor {
public:
    virtual ~ScreenCaptureMonitor() = default;

    // The current state as a signal; none when the platform cannot tell.
    [[nodiscard]] virtual QCoro::Task<std::optional<ScreenCaptureSignal>> getState() = 0;
    // A platform without a handler for the switch answers PlatformChannelError missingHandler.
    [[nodiscard]] virtual QCoro::Task<void> setMonitoringEnabled(bool enabled) = 0;
    [[nodiscard]] Broadcast<ScreenCaptureSignal> &watchSignals() { return m_signals; }
    [[nodiscard]] Broadcast<QString> &watchErrors() { return m_errors; }

protected:
    Broadcast<ScreenCaptureSignal> m_signals;
    Broadcast<QString> m_errors;
};

extern const Provider<std::shared_ptr<ScreenCaptureMonitor>> screenCaptureMonitorProvider;
