/*
 * Wraps a dropped task in a second coroutine that awaits it and catches what it throws, then hands
 * the exception to the caller's handler or, without one, to the log.
 */
#include "async/fire_and_forget.h"

#include <QDebug>

#include <exception>

namespace {

void warn(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning("fire-and-forget task failed: %s", e.what());
    } catch (...) {
        qWarning("fire-and-forget task failed with a non-standard exception");
    }
}

// Owned by QCoro once the returned task is dropped: the frame lives until the task ends.
QCoro::Task<void> watch(QCoro::Task<void> task, TaskErrorHandler onError)
{
    try {
        co_await std::move(task);
    } catch (...) {
        const auto error = std::current_exception();
        if (!onError) {
            warn(error);
            co_return;
        }
        // The handler is foreign code and may throw as well; its exception is logged here, since
        // nobody awaits this coroutine to receive it.
        try {
            onError(error);
        } catch (...) {
            warn(std::current_exception());
        }
    }
}

} // namespace

void fireAndForget(QCoro::Task<void> task, TaskErrorHandler onError)
{
    watch(std::move(task), std::move(onError));
}
