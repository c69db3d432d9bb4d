/*
 * Simulates time for tests: advance() moves the clock by hand and fires the timers that fall due
 * on the way, in order. Timers enter themselves in the clock's list and leave it when destroyed,
 * while a clock that goes first clears their back pointers, so either side may outlive the other.
 */
#include "fake_clock.h"

#include <algorithm>

namespace testsupport {

class FakeClockTimer final : public ClockTimer {
public:
    explicit FakeClockTimer(FakeClock *clock)
        : m_clock(clock)
    {
        m_clock->m_timers.push_back(this);
    }

    ~FakeClockTimer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }

    void start(std::chrono::milliseconds interval, bool singleShot) override
    {
        m_singleShot = singleShot;
        m_intervalMicros = std::chrono::microseconds(std::max(interval, std::chrono::milliseconds(0))).count();
        // A periodic zero interval would fire forever within one advance().
        if (!singleShot && m_intervalMicros == 0)
            m_intervalMicros = 1000;
        if (!m_clock) {
            m_active = false;
            return;
        }
        // Starting again replaces the due time and takes a fresh sequence number, which puts the
        // timer behind others due at the same moment.
        m_due = m_clock->m_monotonic + m_intervalMicros;
        m_order = ++m_clock->m_sequence;
        m_active = true;
    }

    void stop() override { m_active = false; }
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    friend class FakeClock;

    FakeClock *m_clock;
    qint64 m_intervalMicros = 0;
    qint64 m_due = 0;
    quint64 m_order = 0;
    bool m_singleShot = true;
    bool m_active = false;
};

FakeClock::FakeClock(Instant start)
    : m_now(start)
{
}

FakeClock::~FakeClock()
{
    for (FakeClockTimer *timer : m_timers)
        timer->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> FakeClock::createTimer()
{
    return std::make_unique<FakeClockTimer>(this);
}

void FakeClock::moveTo(qint64 monotonicMicros)
{
    m_now += std::chrono::microseconds(monotonicMicros - m_monotonic);
    m_monotonic = monotonicMicros;
}

void FakeClock::advance(std::chrono::microseconds duration)
{
    // Negative durations count as zero, which still fires timers already due.
    const qint64 target = m_monotonic + std::max<qint64>(duration.count(), 0);
    for (;;) {
        // Timers may be started, stopped or deleted by the slots, so look afresh each round.
        FakeClockTimer *next = nullptr;
        for (FakeClockTimer *timer : m_timers) {
            if (!timer->m_active || timer->m_due > target)
                continue;
            if (!next || timer->m_due < next->m_due || (timer->m_due == next->m_due && timer->m_order < next->m_order))
                next = timer;
        }
        if (!next)
            break;
        // Time moves before the signal, so slots see the due time, not the target. Advancing 10 ms
        // over a fresh 4 ms periodic timer fires at 4 and 8, then ends at 10.
        moveTo(next->m_due);
        if (next->m_singleShot) {
            // The timer is rescheduled or deactivated before emitting, because a slot may restart
            // or delete it; `next` is not touched afterwards.
            next->m_active = false;
        } else {
            next->m_due += next->m_intervalMicros;
            next->m_order = ++m_sequence;
        }
        Q_EMIT next->timeout();
    }
    moveTo(target);
}

int FakeClock::pendingTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const FakeClockTimer *t) { return t->m_active; }));
}

} // namespace testsupport
