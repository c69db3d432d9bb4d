#pragma once

#include "utils/client_error.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace asynctest {

// What one awaiter of a task got; filled in by observe() when the task ends.
template<typename T> struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    template<typename E> [[nodiscard]] bool failedWith() const { return errorIs<E>(error); }

    [[nodiscard]] std::string message() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return e.what();
        } catch (...) {
        }
        return {};
    }
};

template<typename T> QCoro::Task<void> record(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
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
}

// Awaits the task in a coroutine of its own so a test can start several awaiters and drive the loop.
template<typename T> std::shared_ptr<Outcome<T>> observe(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    record<T>(std::move(task), outcome);
    return outcome;
}

} // namespace asynctest
