/*
 * Runs one login at a time and keeps the request it was started for, so that mustRestartFor() can
 * compare a later caller's needs with it.
 */
#include "services/im/im_login_attempts.h"

bool ImLoginAttempts::mustRestartFor(const Request &request) const
{
    // A recovery attempt counts as forced, so a forced caller may share it if the other checks
    // pass.
    const bool forced = m_running.forceRefresh || m_running.recovery;
    return m_running.generation != request.generation || m_running.credentialEpoch != request.credentialEpoch
        || (request.forceRefresh && !forced)
        || (request.forceRefresh && !request.allowPrefetched && m_running.allowPrefetched);
}

QCoro::Task<void> ImLoginAttempts::start(const Request &request, Attempt attempt)
{
    auto running = m_login.run([this, request, attempt = std::move(attempt)] {
        m_running = request;
        // Renewed as the attempt starts, which makes work under an earlier epoch stale.
        return attempt(renewEpoch());
    });
    co_await std::move(running);
}

QCoro::Task<void> ImLoginAttempts::join()
{
    // Joining never starts an attempt: with none in flight there is nothing to wait for.
    if (!m_login.isRunning())
        co_return;
    auto joined = m_login.run({});
    co_await std::move(joined);
}
