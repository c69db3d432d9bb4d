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

// Races the task against a timer of `clock`: the task's outcome if it ends first, TimeoutError (naming `what`)
// if time runs out first. The task runs on to its end either way; an outcome that comes too late is dropped.
// The clock must outlive the wait; tests pass a fake one and move the limit without sleeping.
template<typename T>
[[nodiscard]] QCoro::Task<T> withTimeout(
    QCoro::Task<T> task, Clock &clock, std::chrono::milliseconds limit, QString what = QString())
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
    // Resumed from a posted event, never from inside the timer's signal, so the timer may die with this frame.
    auto outcome = race.future();
    co_return co_await std::move(outcome);
}

// The same on the system clock, whose timers also hold limits longer than a QTimer can.
template<typename T>
[[nodiscard]] QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = QString())
{
    return withTimeout(std::move(task), Clock::system(), limit, std::move(what));
}
