#pragma once

#include "async/completer.h"
#include "async/timeout_error.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <utility>

namespace asyncdetail {

// QTimer counts in int milliseconds (about 24.8 days); a longer limit waits that long at most.
[[nodiscard]] std::chrono::milliseconds timerInterval(std::chrono::milliseconds limit);

} // namespace asyncdetail

// Races the task against a QTimer: the task's outcome if it ends first, TimeoutError (naming `what`) if time
// runs out first. The task runs on to its end either way; an outcome that comes too late is dropped.
template<typename T>
[[nodiscard]] QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = QString())
{
    Completer<T> race;
    race.completeFrom(std::move(task));
    QTimer timer;
    if (!race.isCompleted()) {
        timer.setSingleShot(true);
        QObject::connect(
            &timer, &QTimer::timeout, [race, limit, what]() mutable { race.fail(TimeoutError(limit, what)); });
        timer.start(asyncdetail::timerInterval(limit));
    }
    // Resumed from a posted event, never from inside the timer's signal, so the timer may die with this frame.
    co_return co_await race.future();
}
