#pragma once

#include "utils/clock.h"

#include <chrono>
#include <vector>

namespace testsupport {

class FakeClockTimer;

// A clock that moves only when told. advance() fires every timer that falls due, earliest first
// (timers due together in the order they were started), each seeing now() equal to its due time;
// the timeout signals are emitted synchronously, so a test can advance(300s) and assert at once.
// Slots connected through queued connections still need the event loop (drainEvents()).
class FakeClock final : public Clock {
public:
    // 2024-01-01T00:00:00Z.
    static constexpr Instant kDefaultStart = Instant::fromMicros(1'704'067'200'000'000);

    explicit FakeClock(Instant start = kDefaultStart);
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    [[nodiscard]] Instant now() const override { return m_now; }
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer() override;
    // Moves with advance() only.
    [[nodiscard]] std::chrono::microseconds monotonic() const override { return std::chrono::microseconds(m_monotonic); }

    // Sets the wall time only, like a user changing the system clock: timers measure elapsed time,
    // so none fires.
    void setNow(Instant now) { m_now = now; }
    void advance(std::chrono::microseconds duration);
    [[nodiscard]] int pendingTimerCount() const;

private:
    friend class FakeClockTimer;

    void moveTo(qint64 monotonicMicros);

    Instant m_now;
    qint64 m_monotonic = 0; // microseconds since the clock was made; timers are due on this scale
    quint64 m_sequence = 0;
    std::vector<FakeClockTimer *> m_timers;
};

} // namespace testsupport
