/*
 * Unregisters the push client through a single-flight runner and remembers success in a State
 * shared with the run. The flag is set after unregister() has finished without throwing, so an
 * exception leaves it false; having no client counts as clean.
 */
#include "services/push/tim_push_cleanup.h"

#include "platform/push/tim_push_client.h"

namespace {

QCoro::Task<void> timPushAlreadyClean()
{
    co_return;
}

} // namespace

TimPushCleanup::TimPushCleanup(std::shared_ptr<TimPushClient> client)
    : m_state(std::make_shared<State>())
{
    m_state->client = std::move(client);
}

QCoro::Task<void> TimPushCleanup::clean()
{
    if (!m_run.isRunning() && m_state->clean)
        return timPushAlreadyClean();
    // The run receives the state instead of `this`, so the client and the flag stay valid while it
    // waits.
    std::shared_ptr<State> state = m_state;
    return m_run.run([state]() { return unregisterOnce(state); });
}

QCoro::Task<void> TimPushCleanup::unregisterOnce(std::shared_ptr<State> state)
{
    if (state->client) {
        auto unregistering = state->client->unregister();
        co_await std::move(unregistering);
    }
    state->clean = true;
}
