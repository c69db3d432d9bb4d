#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

using TaskErrorHandler = std::function<void(std::exception_ptr)>;

// Lets a task run to its end with nobody awaiting it. Whatever it throws goes to onError, or to a qWarning
// line when there is none; nothing escapes into the event loop.
void fireAndForget(QCoro::Task<void> task, TaskErrorHandler onError = {});

namespace asyncdetail {

template<typename T> QCoro::Task<void> discardValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace asyncdetail

// Same for a task whose value nobody needs.
template<typename T>
requires(!std::is_void_v<T>) void fireAndForget(QCoro::Task<T> task, TaskErrorHandler onError = {})
{
    fireAndForget(asyncdetail::discardValue<T>(std::move(task)), std::move(onError));
}
