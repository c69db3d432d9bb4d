#pragma once

#include "async/completer.h"
#include "async/timeout_error.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

// withTimeout() on a Clock, so that tests move the chat connection's wait bounds with a fake clock. The task's
// outcome if it ends first, TimeoutError (naming `what`) if the time runs out first; the task runs on to its end
// either way. The clock must outlive the wait.
template<typename T>
[[nodiscard]] QCoro::Task<T> imBoundedWait(QCoro::Task<T> task, Clock &clock, std::chrono::milliseconds limit, QString what)
{
    Completer<T> race;
    race.completeFrom(std::move(task));
    std::unique_ptr<ClockTimer> timer;
    if (!race.isCompleted()) {
        timer = clock.createTimer();
        QObject::connect(timer.get(), &ClockTimer::timeout,
            [race, limit, what]() mutable { race.fail(TimeoutError(limit, what)); });
        timer->start(limit, true);
    }
    // The completer resumes us on a later turn of the event loop, never inside the timer's emission.
    auto outcome = race.future();
    co_return co_await std::move(outcome);
}
