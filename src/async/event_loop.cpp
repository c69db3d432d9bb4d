/*
 * Defers work to a later event-loop turn, either as a posted callback or as a coroutine that
 * suspends once; the coroutine form is built on the callback form.
 */
#include "async/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace {

// Suspends once and comes back from a posted event.
class NextTurn final {
public:
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const
    {
        postToLoop(nullptr, [awaiting]() { awaiting.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

void postToLoop(QObject *context, std::function<void()> fn)
{
    QObject *target = context ? context : QCoreApplication::instance();
    Q_ASSERT_X(target, "postToLoop", "needs a QCoreApplication");
    // Queued even when the caller is already in the target's thread, so fn never runs inside this
    // call.
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

QCoro::Task<void> afterCurrentEvent()
{
    NextTurn turn;
    co_await turn;
}
