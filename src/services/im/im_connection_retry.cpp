/*
 * Keeps at most one retry timer for the chat connection and counts the retries used. When the
 * timer fires, it hands the work back to the host, either as a probe or as a silent recovery. The
 * host is asked before scheduling and again on firing, because its state may change during the
 * delay.
 */
#include "services/im/im_connection_retry.h"

#include "services/im/im_connection_host.h"
#include "services/im/im_connection_timer.h"
#include "utils/clock_timer.h"

#include <algorithm>

ImConnectionRetry::ImConnectionRetry(ImConnectionHost &host, Clock &clock, Delays delays)
    : m_host(host)
    , m_clock(clock)
    , m_delays(delays.empty() ? imConnectionTimer::retryDelays() : std::move(delays))
{
}

ImConnectionRetry::~ImConnectionRetry() = default;

void ImConnectionRetry::schedule(bool forceRefresh, bool inspectOnly)
{
    if (!m_host.inForeground() || !m_host.isCurrent(m_host.generation()) || m_host.terminalFailure() || m_timer)
        return;
    if (m_attempt >= kMaxRetries) {
        m_spent = true;
        return;
    }
    const qint64 token = ++m_token;
    // Five delays serve attempts 0 to 4 in turn; with only two, attempts 1 to 4 all use the
    // second. The constructor replaces an empty list, so the subtraction cannot wrap.
    const std::size_t index = std::min(static_cast<std::size_t>(m_attempt), m_delays.size() - 1);
    const std::chrono::milliseconds delay = m_delays.at(index);
    ++m_attempt;
    const qint64 generation = m_host.generation();
    m_timer = imConnectionTimer::start(m_clock, this, delay, [this, token, generation, forceRefresh, inspectOnly] {
        // Dropped first so that the recovery started below can schedule the next retry.
        imConnectionTimer::drop(m_timer);
        if (token != m_token || !m_host.inForeground() || !m_host.isCurrent(generation))
            return;
        if (inspectOnly)
            m_host.inspectTransportFailure();
        else
            m_host.recoverSilently(forceRefresh, false);
    });
}

void ImConnectionRetry::cancel()
{
    ++m_token;
    imConnectionTimer::drop(m_timer);
}

void ImConnectionRetry::resetAttempts()
{
    m_attempt = 0;
    m_spent = false;
}

void ImConnectionRetry::resumeSpent()
{
    if (!m_spent || !m_host.inForeground() || !m_host.isCurrent(m_host.generation()) || m_host.terminalFailure()
        || m_host.loginRunning())
        return;
    // Clearing the spent mark before recovering makes a second sign return early.
    resetAttempts();
    m_host.recoverSilently(true, false);
}
