/*
 * Awaits a task and swallows its exception, so the awaiting coroutine carries on normally.
 */
#include "async/ignoring_failure.h"

QCoro::Task<void> ignoringFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
