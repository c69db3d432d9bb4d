#include "services/im/im_connection_retry.h"

#include "services/im/im_connection_host.h"
#include "services/im/im_connection_timer.h"
#include "utils/clock_timer.h"

ImConnectionRetry::ImConnectionRetry(ImConnectionHost &host, Clock &clock)
    : m_host(host)
    , m_clock(clock)
{
}

ImConnectionRetry::~ImConnectionRetry() = default;

void ImConnectionRetry::schedule(bool forceRefresh, bool inspectOnly)
{
    if (!m_host.inForeground() || !m_host.isCurrent(m_host.generation()) || m_host.terminalFailure() || m_timer
        || m_attempt >= kMaxRetries)
        return;
    const qint64 token = ++m_token;
    const std::chrono::seconds delay = imConnectionTimer::retryDelay(m_attempt);
    ++m_attempt;
    const qint64 generation = m_host.generation();
    m_timer = imConnectionTimer::start(m_clock, this, delay, [this, token, generation, forceRefresh, inspectOnly] {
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
