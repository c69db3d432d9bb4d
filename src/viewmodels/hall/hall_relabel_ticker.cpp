/*
 * Turns a periodic timer from the given clock into relabel() signals: update() starts it, tick()
 * filters each timeout, stop() drops it.
 */
#include "viewmodels/hall/hall_relabel_ticker.h"

#include "utils/clock.h"

HallRelabelTicker::HallRelabelTicker(Clock &clock, std::function<bool()> inFront, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_inFront(std::move(inFront))
{
}

HallRelabelTicker::~HallRelabelTicker() = default;

void HallRelabelTicker::update(bool recentActivitySort, bool active, bool hasActivity)
{
    // Stored before the early return, so a timer already running goes on but tick() emits nothing
    // while inactive.
    m_active = active;
    if (!recentActivitySort || !active || !hasActivity || m_timer)
        return;
    m_timer = m_clock.createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, &HallRelabelTicker::tick);
    m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kInterval), false);
}

void HallRelabelTicker::stop()
{
    m_active = false;
    m_timer.reset();
}

void HallRelabelTicker::tick()
{
    if (m_active && (!m_inFront || m_inFront()))
        Q_EMIT relabel();
}
