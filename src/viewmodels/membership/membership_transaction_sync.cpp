/*
 * Repeats one order read until it answers true, the reads run out or the window closes, and gives
 * its callers a task that ends with the run. start() opens a run and step() sends a read unless
 * one is still out; readOnce() then either ends the run or arms the retry timer, which leads back
 * to step(). Being in the background holds back new reads, but the window keeps running.
 */
#include "viewmodels/membership/membership_transaction_sync.h"

#include "async/fire_and_forget.h"
#include "async/with_timeout.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

using namespace std::chrono_literals;

std::vector<std::chrono::milliseconds> MembershipTransactionSync::defaultBackoff()
{
    return { 2s, 4s, 8s, 16s, 30s };
}

MembershipTransactionSync::MembershipTransactionSync(std::function<bool()> isCurrent, Read read, Clock &clock,
    std::chrono::microseconds window, std::vector<std::chrono::milliseconds> backoff)
    : m_isCurrent(std::move(isCurrent))
    , m_read(std::move(read))
    , m_window(window)
    , m_clock(&clock)
    , m_backoff(std::move(backoff))
{
}

MembershipTransactionSync::~MembershipTransactionSync()
{
    dispose();
}

bool MembershipTransactionSync::windowOver() const
{
    return !m_startedAt || m_clock->monotonic() - *m_startedAt >= m_window;
}

std::chrono::microseconds MembershipTransactionSync::windowLeft() const
{
    if (!m_startedAt)
        return 0us;
    return std::max(m_window - (m_clock->monotonic() - *m_startedAt), 0us);
}

bool MembershipTransactionSync::answersFor(const std::shared_ptr<Run> &run) const
{
    // Runs are compared by pointer, so a read left over from an earlier run of the same order gets
    // false as well.
    return run == m_run && !m_disposed && m_foreground && m_isCurrent && m_isCurrent() && !windowOver();
}

QCoro::Task<void> MembershipTransactionSync::start(QString orderId, bool explicitStart)
{
    if (m_disposed || !m_isCurrent || !m_isCurrent())
        return []() -> QCoro::Task<void> { co_return; }();
    if (m_run && m_orderId == orderId)
        return m_run->done.future();
    // stop() keeps m_orderId, which is how a finished order is recognised: a second start for it
    // falls through to the completed task below unless it is explicit.
    if (m_orderId != orderId || explicitStart) {
        stop();
        m_orderId = orderId;
        m_attempts = 0;
        m_startedAt = m_clock->monotonic();
        const auto run = std::make_shared<Run>();
        m_run = run;
        if (!m_windowTimer) {
            m_windowTimer = m_clock->createTimer();
            connect(m_windowTimer.get(), &ClockTimer::timeout, this, &MembershipTransactionSync::stop);
        }
        // Rounded up to whole milliseconds, so that the timer is not set shorter than the window.
        m_windowTimer->start(std::chrono::ceil<std::chrono::milliseconds>(m_window), true);
        // Taken before the first step, which may already end the run, as with a window of zero.
        auto ended = run->done.future();
        step(run);
        return ended;
    }
    return []() -> QCoro::Task<void> { co_return; }();
}

void MembershipTransactionSync::step(const std::shared_ptr<Run> &run)
{
    if (!run || run != m_run || m_disposed || !m_foreground || m_reading)
        return;
    if (!m_isCurrent || !m_isCurrent() || windowOver()) {
        stop();
        return;
    }
    m_reading = true;
    ++m_attempts;
    fireAndForget(readOnce(QPointer(this), run, *m_orderId));
}

QCoro::Task<void> MembershipTransactionSync::readOnce(
    QPointer<MembershipTransactionSync> self, std::shared_ptr<Run> run, QString orderId)
{
    bool answer = false;
    try {
        const QPointer<MembershipTransactionSync> weak = self;
        std::function<bool()> currency = [weak, run] { return weak && weak->answersFor(run); };
        const auto readOrder = self->m_read;
        // The read gets only what is left of the window: one sent 80 s into a 90 s window may take
        // 10 s.
        auto reading = withTimeout(readOrder(orderId, std::move(currency)), *self->m_clock,
            std::chrono::ceil<std::chrono::milliseconds>(self->windowLeft()), QStringLiteral("membership order sync"));
        answer = co_await std::move(reading);
    } catch (...) {
        // A failed or timed-out read counts as "not yet" and uses up an attempt like any other.
        answer = false;
    }
    if (!self)
        co_return;
    self->m_reading = false;
    if (self->m_disposed)
        co_return;
    if (run != self->m_run) {
        // A run started while this read was in flight takes over now.
        if (self->m_run)
            self->step(self->m_run);
        co_return;
    }
    // With the five default pauses the sixth read is the last: after it m_attempts is 6, above 5,
    // and the run ends. This test also keeps the index below in range.
    if (answer || !self->m_isCurrent || !self->m_isCurrent() || self->m_attempts > int(self->m_backoff.size())) {
        self->stop();
        co_return;
    }
    // No timer is armed in the background; setForeground(true) takes the next step itself.
    if (!self->m_foreground)
        co_return;
    if (!self->m_retryTimer) {
        self->m_retryTimer = self->m_clock->createTimer();
        MembershipTransactionSync *raw = self.data();
        connect(raw->m_retryTimer.get(), &ClockTimer::timeout, raw, [raw] { raw->step(raw->m_run); });
    }
    self->m_retryTimer->start(self->m_backoff[size_t(self->m_attempts - 1)], true);
}

void MembershipTransactionSync::setForeground(bool foreground)
{
    m_foreground = foreground;
    if (foreground) {
        if (m_run && !m_reading) {
            // The pending pause is dropped, as the read happens at once.
            if (m_retryTimer)
                m_retryTimer->stop();
            step(m_run);
        }
    } else if (m_retryTimer) {
        m_retryTimer->stop();
    }
}

void MembershipTransactionSync::stop()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    if (m_windowTimer)
        m_windowTimer->stop();
    // m_run is emptied before the completion, so code resumed by it finds no active run and may
    // start another.
    if (const std::shared_ptr<Run> run = std::exchange(m_run, nullptr))
        run->done.complete();
}

void MembershipTransactionSync::dispose()
{
    m_disposed = true;
    stop();
}
