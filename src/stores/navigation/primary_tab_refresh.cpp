#include "stores/navigation/primary_tab_refresh.h"

#include <QElapsedTimer>

namespace {

// A monotonic clock: with the wall clock, setting the system time back would drop every
// foreground request until the clock caught up again.
qint64 monotonicMillis()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

bool takesRefreshRequests(int tab)
{
    return tab == PrimaryTabRefresh::home || tab == PrimaryTabRefresh::discover || tab == PrimaryTabRefresh::groups
        || tab == PrimaryTabRefresh::mine;
}

} // namespace

PrimaryTabRefresh::PrimaryTabRefresh(TimeSource now, QObject *parent)
    : QObject(parent)
    , m_now(now ? std::move(now) : TimeSource(&monotonicMillis))
{
}

void PrimaryTabRefresh::requestRefresh(int tab, bool background)
{
    if (!takesRefreshRequests(tab))
        return;
    const qint64 now = m_now();
    if (!background) {
        const auto last = m_lastRequestAt.constFind(tab);
        if (last != m_lastRequestAt.constEnd() && now - *last < kForegroundWindowMs)
            return;
    }
    m_lastRequestAt.insert(tab, now);
    const qint64 next = generation(tab) + 1;
    if (background)
        m_backgroundGenerations.insert(tab, next);
    else
        m_backgroundGenerations.remove(tab);
    // Detach before writing, so a map handed out by state() keeps its old value.
    QMap<int, qint64> updated = m_state;
    updated.insert(tab, next);
    m_state = std::move(updated);
    Q_EMIT generationChanged(tab, next, background);
    Q_EMIT stateChanged();
}

bool PrimaryTabRefresh::isBackground(int tab, qint64 generation) const
{
    const auto found = m_backgroundGenerations.constFind(tab);
    return found != m_backgroundGenerations.constEnd() && *found == generation;
}
