/*
 * Follows the app's foreground signals, reports each one through the owner's steps and runs the
 * owner's check on return. Overlapping returns share one run through the single flight.
 */
#include "services/im/im_foreground_recovery.h"

#include "async/fire_and_forget.h"
#include "platform/lifecycle/app_foreground.h"

ImForegroundRecovery::ImForegroundRecovery(AppForeground &lifecycle, Steps steps, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
    , m_foreground(lifecycle.isInForeground())
{
    m_resumed = connect(&lifecycle, &AppForeground::resumed, this, [this] {
        fireAndForget(recover(), [](std::exception_ptr) {});
    });
    m_background = connect(&lifecycle, &AppForeground::wentToBackground, this, [this] { pause(); });
}

void ImForegroundRecovery::detach()
{
    QObject::disconnect(m_resumed);
    QObject::disconnect(m_background);
}

void ImForegroundRecovery::pause()
{
    m_foreground = false;
    m_steps.changed(false);
}

QCoro::Task<void> ImForegroundRecovery::recover()
{
    // Set before the callback, so an owner that asks inForeground from it sees the new value.
    m_foreground = true;
    m_steps.changed(true);
    auto joined = m_running.run([this] {
        m_steps.restarting();
        return runCheck();
    });
    co_await std::move(joined);
}

QCoro::Task<void> ImForegroundRecovery::runCheck()
{
    try {
        // The copy keeps the callable and its captures alive in this frame while the check is
        // suspended.
        const auto check = m_steps.check;
        auto checking = check();
        co_await std::move(checking);
    } catch (...) {
        // The connection's own failures are logged where they happen; the recovery never fails.
    }
}
