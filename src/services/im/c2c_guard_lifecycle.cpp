/*
 * Starts the guard run from a zero timer after construction and on each change from background to
 * foreground. Both go through trigger(), which checks the preconditions and then starts a run or
 * joins the one held in m_running. The shared task lets several callers wait for the same run, and
 * a small follower coroutine clears m_running when it ends.
 */
#include "services/im/c2c_guard_lifecycle.h"

#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "platform/lifecycle/app_foreground.h"

#include <QPointer>
#include <QTimer>

namespace {

QCoro::Task<void> c2cGuardRunSwallowingFailure(C2cGuardLifecycle::Run run)
{
    try {
        // The call is inside the try as well, so a throw while the task is being created is
        // swallowed like one from awaiting it.
        auto running = run();
        co_await std::move(running);
    } catch (...) {
    }
}

QCoro::Task<void> c2cGuardCompleted()
{
    co_return;
}

} // namespace

C2cGuardLifecycle::C2cGuardLifecycle(CanRun canRun, Run run, AppForeground *foreground)
    : m_canRun(std::move(canRun))
    , m_run(std::move(run))
{
    AppForeground *source = foreground ? foreground : &AppForeground::instance();
    m_foreground = source->isInForeground();
    m_resumed = connect(source, &AppForeground::resumed, this, [this] { onStateChanged(true); });
    m_background = connect(source, &AppForeground::wentToBackground, this, [this] { onStateChanged(false); });
    QTimer::singleShot(0, this, [this] {
        m_initialTriggerDone = true;
        fireAndForget(trigger());
    });
}

C2cGuardLifecycle::~C2cGuardLifecycle()
{
    dispose();
}

QCoro::Task<void> C2cGuardLifecycle::trigger()
{
    if (m_disposed || !m_foreground || !m_canRun || !m_canRun())
        return c2cGuardCompleted();
    if (m_running)
        return m_running->wait();

    const quint64 runId = ++m_runId;
    auto shared = std::make_shared<SharedTask<void>>(c2cGuardRunSwallowingFailure(m_run));
    m_running = shared;
    // Forget the run once it ended, unless the lifecycle went away or a later run replaced it meanwhile.
    QPointer<C2cGuardLifecycle> self(this);
    // State goes in as parameters, not captures: parameters are copied into the coroutine frame,
    // while captures would belong to the lambda object, which is gone once trigger() returns.
    auto forget = [](QPointer<C2cGuardLifecycle> owner, std::shared_ptr<SharedTask<void>> task,
                      quint64 id) -> QCoro::Task<void> {
        auto waiting = task->wait();
        co_await std::move(waiting);
        if (owner && owner->m_runId == id)
            owner->m_running.reset();
    };
    fireAndForget(forget(self, shared, runId));
    // Uses the local pointer because a run that ended at once may already have been cleared from
    // m_running.
    return shared->wait();
}

void C2cGuardLifecycle::onStateChanged(bool inForeground)
{
    // A repeated foreground signal is no return and starts nothing. A return before the first
    // trigger only updates m_foreground, and the pending timer then does the run.
    const bool cameToForeground = inForeground && !m_foreground;
    m_foreground = inForeground;
    if (cameToForeground && m_initialTriggerDone)
        fireAndForget(trigger());
}

void C2cGuardLifecycle::dispose()
{
    if (m_disposed)
        return;
    // The flag also covers the start timer, which is not cancelled here: if it still fires,
    // trigger() returns a completed task. A run already under way goes on.
    m_disposed = true;
    disconnect(m_resumed);
    disconnect(m_background);
}
