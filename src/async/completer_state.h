#pragma once

#include "async/cancelled_error.h"
#include "async/event_loop.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Internals of Completer<T>; use completer.h.
namespace asyncdetail {

// The outcome shared by a completer and everyone awaiting it.
template<typename T> struct CompleterState {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Stored> value;
    std::exception_ptr error;
    bool settled = false;
    std::vector<std::coroutine_handle<>> waiters;

    void settle()
    {
        settled = true;
        if (waiters.empty())
            return;
        // Waiters resume from a posted event, never inside complete()/fail(): the settling code finishes its
        // own work before any awaiter runs and cannot be re-entered by it.
        auto ready = std::exchange(waiters, {});
        postToLoop(nullptr, [ready]() {
            for (const auto handle : ready)
                handle.resume();
        });
    }
};

// Held only by Completer copies: when the last one goes away unsettled, waiters get CancelledError instead of
// waiting (and leaking their frames) for ever.
template<typename T> struct CompleterCore {
    std::shared_ptr<CompleterState<T>> state = std::make_shared<CompleterState<T>>();

    CompleterCore() = default;
    CompleterCore(const CompleterCore &) = delete;
    CompleterCore &operator=(const CompleterCore &) = delete;
    ~CompleterCore()
    {
        if (state->settled)
            return;
        state->error = std::make_exception_ptr(CancelledError(QStringLiteral("completer dropped unsettled")));
        state->settle();
    }
};

template<typename T> class CompleterAwaiter final {
public:
    explicit CompleterAwaiter(std::shared_ptr<CompleterState<T>> state)
        : m_state(std::move(state))
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return m_state->settled; }
    void await_suspend(std::coroutine_handle<> awaiting) { m_state->waiters.push_back(awaiting); }
    T await_resume() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return *m_state->value; // a copy: every awaiter gets its own
    }

private:
    std::shared_ptr<CompleterState<T>> m_state;
};

template<typename T> QCoro::Task<T> awaitState(std::shared_ptr<CompleterState<T>> state)
{
    CompleterAwaiter<T> awaiter(std::move(state));
    co_return co_await awaiter;
}

} // namespace asyncdetail
