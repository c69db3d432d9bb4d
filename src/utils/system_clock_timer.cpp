#include "utils/system_clock_timer.h"

#include <algorithm>

using namespace std::chrono_literals;

SystemClockTimer::SystemClockTimer(std::chrono::milliseconds chunkLimit, QObject *parent)
    : ClockTimer(parent)
    , m_timer(this)
    , m_chunkLimit(std::clamp(chunkLimit, std::chrono::milliseconds(1), kMaxQTimerInterval))
{
    connect(&m_timer, &QTimer::timeout, this, &SystemClockTimer::onQTimerTimeout);
}

void SystemClockTimer::start(std::chrono::milliseconds interval, bool singleShot)
{
    m_interval = std::max(interval, 0ms);
    m_singleShot = singleShot;
    m_chunked = m_interval > m_chunkLimit;
    m_active = true;
    if (!m_chunked) {
        // Within QTimer's range it does the whole job, periodic timers included.
        m_timer.setSingleShot(singleShot);
        m_timer.start(m_interval);
        return;
    }
    m_elapsed.start();
    m_due = m_interval;
    m_timer.setSingleShot(true);
    armChunk(m_due);
}

void SystemClockTimer::stop()
{
    m_timer.stop();
    m_active = false;
}

void SystemClockTimer::armChunk(std::chrono::milliseconds remaining)
{
    m_timer.start(std::min(remaining, m_chunkLimit));
}

void SystemClockTimer::onQTimerTimeout()
{
    if (m_chunked) {
        const std::chrono::milliseconds elapsed(m_elapsed.elapsed());
        if (elapsed < m_due) {
            // An intermediate chunk, or a coarse QTimer that woke a little early.
            armChunk(m_due - elapsed);
            return;
        }
        if (!m_singleShot) {
            // Periodic: keep the schedule (no drift) and skip periods missed while suspended.
            while (m_due <= elapsed)
                m_due += m_interval;
            armChunk(m_due - elapsed);
        }
    }
    if (m_singleShot)
        m_active = false;
    // Last: a receiver may delete this timer.
    Q_EMIT timeout();
}
