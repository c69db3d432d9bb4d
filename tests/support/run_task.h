#pragma once

#include "platform/http/http_transfer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace testsupport {

using namespace std::chrono_literals;

// Thrown when a task or a condition did not finish in time; gtest reports it as a failure.
struct TimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace runtask {

template<typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// Owns the task by value, so it stays valid even if the test gave up waiting.
template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

} // namespace runtask

// Runs the event loop until the task finishes; returns its value or rethrows its exception.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s)
{
    auto outcome = std::make_shared<runtask::TaskOutcome<T>>();
    QEventLoop loop;
    outcome->loop = &loop;
    auto driver = runtask::drive<T>(std::move(task), outcome);
    if (!outcome->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout);
        loop.exec();
    }
    outcome->loop = nullptr;
    if (!outcome->done)
        throw TimedOut("task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Processes events until the predicate holds; throws TimedOut otherwise.
inline void runUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout = 10s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!predicate()) {
        if (elapsed.elapsed() > timeout.count())
            throw TimedOut("condition not reached in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

namespace runtask {

// Counts the events the main thread delivers (posted events, queued calls, zero-interval timers, socket activity,
// deferred deletes), so a pass of the event loop can tell whether it handled anything. A timer with an interval
// (an animation's tick, a blinking cursor) is not work waiting to run; what its handler posts is counted.
class EventCounter final : public QObject {
public:
    EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    [[nodiscard]] quint64 count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && hasInterval(watched, static_cast<QTimerEvent *>(event)->timerId()))
            return false;
        ++m_count;
        return false;
    }

private:
    static bool hasInterval(QObject *watched, int timerId)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || !watched)
            return false;
        for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(watched))
            if (timer.timerId == timerId)
                return timer.interval > 0;
        return false;
    }

    quint64 m_count = 0;
};

} // namespace runtask

// Processes events until the predicate holds and the event loop is idle (two passes in a row, begun with the
// predicate holding, deliver nothing). Idle means what was posted, queued or due has run, with all it posted in
// turn; timers not yet due and bytes still on their way are not waited for. A test that checks that something did
// NOT happen first waits for the sign that the work is over (a reply served, a signal, the fake clock advanced,
// nothing in flight), then settles here before it looks. Throws TimedOut when the loop never goes quiet.
inline void runUntilIdle(const std::function<bool()> &predicate = {}, std::chrono::milliseconds timeout = 10s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const runtask::EventCounter counter;
    // Counted only from a pass begun with the predicate holding: the event that made it hold (a reply handled
    // while the loop waited, say) may have posted work, and that runs before this returns.
    int quietPasses = 0;
    for (;;) {
        if (elapsed.elapsed() > timeout.count())
            throw TimedOut("event loop did not settle in time");
        const bool held = !predicate || predicate();
        const quint64 before = counter.count();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(QEventLoop::AllEvents);
        const bool quiet = counter.count() == before;
        quietPasses = quiet && held ? quietPasses + 1 : 0;
        if (quietPasses >= 2)
            return;
        if (quiet && !held)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Runs until the event loop is idle and no HTTP request of the process is in flight: whatever was sent has been
// answered (delayed answers included) and its answer handled. The sign that a test's network work is over.
inline void runUntilSettled(std::chrono::milliseconds timeout = 10s)
{
    runUntilIdle([] { return HttpTransfer::liveCount() == 0; }, timeout);
}

// Processes the events that are pending now, and those they post, for a short while.
inline void drainEvents(std::chrono::milliseconds span = 0ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (elapsed.elapsed() < span.count());
}

} // namespace testsupport
