#include "utils/clock.h"

#include "utils/system_clock_timer.h"

#include <coroutine>

namespace {

class SystemClock final : public Clock {
public:
    [[nodiscard]] Instant now() const override
    {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        return Instant::fromMicros(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
    }

    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer() override { return std::make_unique<SystemClockTimer>(); }
};

// Resumes the sleeping coroutine straight from the timer's signal, so a fake clock's advance()
// finishes the sleep before it returns. (QCoro's signal awaiter resumes through a queued call.)
class TimerAwaiter final {
public:
    TimerAwaiter(ClockTimer *timer, std::chrono::milliseconds duration)
        : m_timer(timer)
        , m_duration(duration)
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_connection = QObject::connect(m_timer, &ClockTimer::timeout, m_timer, [this, waiting] {
            QObject::disconnect(m_connection);
            waiting.resume();
        });
        m_timer->start(m_duration, true);
    }

    void await_resume() const noexcept { }

private:
    ClockTimer *m_timer;
    std::chrono::milliseconds m_duration;
    QMetaObject::Connection m_connection;
};

} // namespace

std::chrono::microseconds Clock::monotonic() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QCoro::Task<void> sleepFor(Clock &clock, std::chrono::milliseconds duration)
{
    std::unique_ptr<ClockTimer> timer = clock.createTimer();
    co_await TimerAwaiter(timer.get(), duration);
    // We resumed inside the timer's own timeout emission: it must not be deleted right here.
    timer.release()->deleteLater();
}
