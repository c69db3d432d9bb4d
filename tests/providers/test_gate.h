/*
 * Lets a test decide when a coroutine goes on and with what outcome: wait() parks its caller on a
 * shared State, and open() or fail() fills that State before resuming whatever is parked there.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A result the test settles by hand; awaiting coroutines resume synchronously inside open()/fail(),
// so async tests need no timers.
template<class T> class TestGate {
public:
    [[nodiscard]] QCoro::Task<T> wait() const
    {
        Awaiter awaiter { m_state }; // named: GCC 12 destroys a temporary awaiter twice
        T value = co_await awaiter;
        co_return value;
    }

    void open(T value)
    {
        m_state->value.emplace(std::move(value));
        resumeAll();
    }

    void fail(const std::string &message)
    {
        m_state->error = std::make_exception_ptr(std::runtime_error(message));
        resumeAll();
    }

    [[nodiscard]] int waiting() const { return static_cast<int>(m_state->waiting.size()); }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiting;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        // A settled gate does not suspend, so wait() after open() finishes at once.
        [[nodiscard]] bool await_ready() const noexcept { return state->value || state->error; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    void resumeAll()
    {
        // The list is emptied first, so a second open() or fail() cannot resume the same handles
        // again.
        for (auto handle : std::exchange(m_state->waiting, {}))
            handle.resume();
    }

    // Each Awaiter shares it, so a suspended wait keeps a valid state even when the gate object is
    // replaced or destroyed.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
