#pragma once

#include "utils/clock_timer.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

// The source of the current time and of timers. Code takes a `Clock &` (Clock::system() in the app)
// so that tests can pass a fake one and move time without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual Instant now() const = 0;
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> createTimer() = 0;
    // A monotonic reading for measuring how long something took: it never jumps with the wall clock.
    // Only differences of two readings mean anything.
    [[nodiscard]] virtual std::chrono::microseconds monotonic() const;

    // The real clock: wall time from the system, timers over QTimer that also hold intervals longer
    // than the 24.8 days a QTimer can.
    [[nodiscard]] static Clock &system();
};

// Completes once `duration` has passed on `clock`. The clock must outlive the sleep.
QCoro::Task<void> sleepFor(Clock &clock, std::chrono::milliseconds duration);
