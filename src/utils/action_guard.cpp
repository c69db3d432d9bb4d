/*
 * Decides whether an action may start. tryStart() checks the running flag and the time since the
 * last accepted start, then records both; the run itself clears the flag when it ends.
 */
#include "utils/action_guard.h"

#include <QElapsedTimer>

ActionGuard::ActionGuard(std::chrono::milliseconds interval, TimeSource now)
    : m_interval(interval)
    , m_now(now ? std::move(now) : TimeSource(&ActionGuard::monotonicMillis))
    , m_state(std::make_shared<ActionGuardDetail::RunState>())
{
}

void ActionGuard::reset()
{
    m_lastStartedAt.reset();
}

qint64 ActionGuard::monotonicMillis()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

bool ActionGuard::tryStart()
{
    if (m_state->running)
        return false;
    const qint64 now = m_now();
    // Exactly one interval after the last start is allowed again.
    if (m_lastStartedAt && now - *m_lastStartedAt < m_interval.count())
        return false;
    // The interval counts from the start, not the end: at 500 ms, after a start at 1000, 1499 is
    // refused and 1500 accepted.
    m_state->running = true;
    m_lastStartedAt = now;
    return true;
}
