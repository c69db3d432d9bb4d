#pragma once

#include "async/completer_state.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

// A result settled later by someone else, awaited by any number of callers. Copies share one outcome;
// the first complete()/fail() wins and later ones are ignored. Awaiters suspended before settling resume on
// the next turn of the event loop; a future() taken after settling is ready at once. When every copy is gone
// without settling, awaiters get CancelledError. A value is handed out by copy, so T must be copyable.
template<typename T> class Completer final {
public:
    Completer() = default;

    template<typename U = T>
    requires(!std::is_void_v<U>) void complete(std::type_identity_t<U> value)
    {
        auto &state = *m_core->state;
        if (state.settled)
            return;
        state.value.emplace(std::move(value));
        state.settle();
    }

    void complete() requires std::is_void_v<T>
    {
        auto &state = *m_core->state;
        if (state.settled)
            return;
        state.value.emplace();
        state.settle();
    }

    void fail(std::exception_ptr error)
    {
        auto &state = *m_core->state;
        if (state.settled)
            return;
        // A null error would read as success without a value.
        state.error = error ? error : std::make_exception_ptr(std::runtime_error("failed without an error"));
        state.settle();
    }

    template<typename E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) void fail(const E &error)
    {
        fail(std::make_exception_ptr(error));
    }

    [[nodiscard]] bool isCompleted() const { return m_core->state->settled; }

    // Each call gives a new task to await once; the outcome is shared.
    [[nodiscard]] QCoro::Task<T> future() const { return asyncdetail::awaitState<T>(m_core->state); }

    // Settles this completer with the task's outcome when it ends (unless settled earlier); the task runs on
    // to its end either way.
    void completeFrom(QCoro::Task<T> task) const;

private:
    std::shared_ptr<asyncdetail::CompleterCore<T>> m_core = std::make_shared<asyncdetail::CompleterCore<T>>();
};

namespace asyncdetail {

template<typename T> QCoro::Task<void> settleFrom(QCoro::Task<T> task, Completer<T> target)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            target.complete();
        } else {
            T value = co_await std::move(task);
            target.complete(std::move(value));
        }
    } catch (...) {
        target.fail(std::current_exception());
    }
}

} // namespace asyncdetail

template<typename T> void Completer<T>::completeFrom(QCoro::Task<T> task) const
{
    // The driver owns the task and a copy of this handle; QCoro keeps its frame until it ends.
    asyncdetail::settleFrom<T>(std::move(task), *this);
}
