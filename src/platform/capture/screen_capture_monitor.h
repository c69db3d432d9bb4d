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
    QString captureKind; // "recording" for a screen recording
    QString platform;
    QString detector;
    qint64 nativeSequence = 0;
    Instant observedAt;

    friend bool operator==(const ScreenCaptureSignal &, const ScreenCaptureSignal &) = default;
};

// What the operating system tells about screenshots and screen recordings. This desktop build has no detector:
// there is never a current signal, enabling monitoring does nothing and the signal stream never emits; the group
// capture code treats the missing state as unsupported.
class ScreenCaptureMonitor final {
public:
    [[nodiscard]] QCoro::Task<std::optional<ScreenCaptureSignal>> getState() const;
    [[nodiscard]] QCoro::Task<void> setMonitoringEnabled(bool enabled) const;
    [[nodiscard]] Broadcast<ScreenCaptureSignal> &watchSignals() { return m_signals; }

private:
    Broadcast<ScreenCaptureSignal> m_signals;
};

extern const Provider<std::shared_ptr<ScreenCaptureMonitor>> screenCaptureMonitorProvider;
