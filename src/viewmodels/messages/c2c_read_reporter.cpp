/*
 * Turns requests into report calls in a loop: request() marks work as pending, wake() arms the
 * debounce timer, flush() clears the mark and starts runReport(), and the outcome leads back to
 * wake() or to scheduleRetry(). The pending mark survives the early returns of wake() and flush(),
 * so a report that is held back is delayed, not lost. The flags keep one debounce timer and one
 * report running at a time.
 */
#include "viewmodels/messages/c2c_read_reporter.h"

#include "async/fire_and_forget.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QPointer>

#include <utility>

C2cReadReporter::C2cReadReporter(Test canReport, Report report, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_canReport(std::move(canReport))
    , m_report(std::move(report))
    , m_clock(clock)
{
}

C2cReadReporter::~C2cReadReporter()
{
    dispose();
}

void C2cReadReporter::request()
{
    if (m_disposed)
        return;
    m_pending = true;
    wake();
}

void C2cReadReporter::wake()
{
    if (m_disposed)
        return;
    if (m_inFlight) {
        if (m_canReport())
            m_wokenInFlight = true;
        return;
    }
    // A timer already running is left alone, so the delay counts from the first request: requests
    // at 0 and 100 ms go out as one report at 150 ms.
    if (!m_pending || m_timer || !m_canReport())
        return;
    stopRetry();
    m_timer = m_clock.createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, [this] {
        // The timer may not be destroyed inside its own signal.
        if (auto *fired = m_timer.release())
            fired->deleteLater();
        flush();
    });
    m_timer->start(kDebounce, true);
}

void C2cReadReporter::dispose()
{
    m_disposed = true;
    if (auto *timer = m_timer.release()) {
        timer->stop();
        timer->deleteLater();
    }
    stopRetry();
}

void C2cReadReporter::scheduleRetry()
{
    if (m_failures >= kMaxRetries) {
        // Given up for now: the next wake or request starts again.
        m_failures = 0;
        return;
    }
    m_retryTimer = m_clock.createTimer();
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] {
        if (auto *fired = m_retryTimer.release())
            fired->deleteLater();
        wake();
    });
    // The delay doubles with the failures so far: with m_failures at 2 it is 1000 * 4 = 4000 ms.
    m_retryTimer->start(kFirstRetryDelay * (1 << m_failures), true);
    ++m_failures;
}

void C2cReadReporter::stopRetry()
{
    if (auto *timer = m_retryTimer.release()) {
        timer->stop();
        timer->deleteLater();
    }
}

void C2cReadReporter::flush()
{
    if (m_disposed || m_inFlight || !m_pending || !m_canReport())
        return;
    m_pending = false;
    m_wokenInFlight = false;
    m_inFlight = true;
    fireAndForget(runReport());
}

QCoro::Task<void> C2cReadReporter::runReport()
{
    const QPointer<C2cReadReporter> self(this);
    bool succeeded = false;
    try {
        // The local copy keeps the callable alive while its coroutine is suspended, even if the
        // reporter is destroyed meanwhile.
        const auto report = m_report;
        auto reporting = report();
        succeeded = co_await std::move(reporting);
    } catch (...) {
        succeeded = false;
    }
    if (!self)
        co_return;
    m_inFlight = false;
    if (m_disposed)
        co_return;
    if (succeeded) {
        m_failures = 0;
        wake();
        co_return;
    }
    m_pending = true;
    if (m_wokenInFlight)
        wake();
    else
        scheduleRetry();
}
