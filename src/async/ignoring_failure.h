#pragma once

#include <qcoro/qcorotask.h>

#include <utility>

// Waits for a task and drops its failure and its value: for steps whose outcome nobody reads and whose failure is
// not reported.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task);

template<typename T> QCoro::Task<void> ignoringFailure(QCoro::Task<T> task)
{
    try {
        (void)co_await std::move(task);
    } catch (...) {
    }
}
