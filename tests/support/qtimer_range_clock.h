#pragma once

#include "support/fake_clock.h"
#include "utils/clock_timer.h"

#include <chrono>
#include <limits>
#include <memory>

namespace testsupport {

// Timers with a QTimer's range over a fake clock: an interval past INT_MAX ms fires at once, as a QTimer given one
// does. For the code that must wait longer than one QTimer holds.
class QTimerRangeTimer final : public ClockTimer {
public:
    explicit QTimerRangeTimer(std::unique_ptr<ClockTimer> inner)
        : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &ClockTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval, bool singleShot) override
    {
        using namespace std::chrono_literals;
        m_inner->start(interval.count() > std::numeric_limits<int>::max() ? 0ms : interval, singleShot);
    }
    void stop() override { m_inner->stop(); }
    [[nodiscard]] bool isActive() const override { return m_inner->isActive(); }

private:
    std::unique_ptr<ClockTimer> m_inner;
};

class QTimerRangeClock final : public Clock {
public:
    explicit QTimerRangeClock(FakeClock &inner)
        : m_inner(inner)
    {
    }
    [[nodiscard]] Instant now() const override { return m_inner.now(); }
    [[nodiscard]] std::chrono::microseconds monotonic() const override { return m_inner.monotonic(); }
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer() override
    {
        return std::make_unique<QTimerRangeTimer>(m_inner.createTimer());
    }

private:
    FakeClock &m_inner;
};

} // namespace testsupport
