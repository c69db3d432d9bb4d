/*
 * Writes queued lines to a sink within a character budget per period. print() enqueues and calls
 * drain(), which writes what fits and sets a one-shot timer for the rest. While that timer is
 * pending new lines only queue up, which keeps the order.
 */
#include "platform/logging/throttled_debug_printer.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

ThrottledDebugPrinter &ThrottledDebugPrinter::instance()
{
    static ThrottledDebugPrinter printer([](const QString &line) { qDebug().noquote() << line; });
    return printer;
}

ThrottledDebugPrinter::ThrottledDebugPrinter(Sink sink, qsizetype budget, std::chrono::milliseconds period)
    : m_sink(std::move(sink))
    , m_budget(std::max<qsizetype>(1, budget))
    , m_period(period)
{
}

ThrottledDebugPrinter::~ThrottledDebugPrinter()
{
    while (!m_queue.isEmpty())
        m_sink(m_queue.dequeue());
}

void ThrottledDebugPrinter::print(const QString &line)
{
    m_queue.enqueue(line);
    drain();
}

void ThrottledDebugPrinter::drain()
{
    if (m_scheduled)
        return;
    if (!m_periodStart.isValid() || m_periodStart.elapsed() >= m_period.count()) {
        m_periodStart.start();
        m_written = 0;
    }
    while (!m_queue.isEmpty()) {
        // The line and its line break.
        const qsizetype cost = m_queue.head().size() + 1;
        // The first line of a period passes whatever its length. With a budget of 10, lines of 4
        // and 5 characters cost 5 and 6, so the second waits.
        if (m_written > 0 && m_written + cost > m_budget)
            break;
        m_written += cost;
        m_sink(m_queue.dequeue());
    }
    if (m_queue.isEmpty())
        return;
    m_scheduled = true;
    const qint64 left = std::max<qint64>(0, m_period.count() - m_periodStart.elapsed());
    QTimer::singleShot(std::chrono::milliseconds(left), &m_timerContext, [this] {
        // Cleared first, or drain() would return at once.
        m_scheduled = false;
        drain();
    });
}
