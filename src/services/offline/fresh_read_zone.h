#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The asynchronous zone that marks page-cache loads as fresh reads (pull-to-refresh: reads skip the cached copy).
//
// C++ coroutines carry no ambient context, so the zone is a value of the UI thread that is current only while
// code of the zone runs: during the synchronous start of a zoned action (Scope), and during every continuation
// that a zoned load resumes (resumeIn). A load captures the current zone when it starts and, when it ends,
// resumes its caller chain inside that zone again; the caller's next load therefore sees the zone too, while
// loads started by anyone else in between see none. Work that awaits something other than a page-cache load
// and then loads again must carry the zone itself: take current() before the await and open a Scope after it.
class FreshReadZone final {
public:
    // 0 is "no zone"; otherwise the id of the cache whose loads are fresh.
    using Id = quint64;

    [[nodiscard]] static Id current();

    // Makes `zone` current until destroyed, then restores the previous zone.
    class Scope final {
    public:
        explicit Scope(Id zone);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Id m_previous;
    };

    // co_await resumeIn(zone): the awaiting coroutine continues with `zone` current, for as long as it (and
    // whatever it resumes synchronously, such as the coroutines awaiting it) runs before suspending again.
    // Ready at once when `zone` is current already.
    class Resume final {
    public:
        explicit Resume(Id zone)
            : m_zone(zone)
        {
        }

        [[nodiscard]] bool await_ready() const noexcept { return current() == m_zone; }
        void await_suspend(std::coroutine_handle<> awaiting) const
        {
            // The awaiter lives in the frame being resumed, which may be gone when resume() returns: only
            // stack values are used after it.
            const Scope scope(m_zone);
            awaiting.resume();
        }
        void await_resume() const noexcept { }

    private:
        Id m_zone;
    };

    [[nodiscard]] static Resume resumeIn(Id zone) { return Resume(zone); }

    // Starts the action (a callable giving a QCoro::Task) inside `zone` and gives its outcome back outside it.
    template<typename Action> static auto run(Id zone, Action action) -> std::invoke_result_t<Action &>
    {
        const Id outer = current();
        auto task = [zone, &action]() {
            const Scope scope(zone);
            return action();
        }();
        using Result = typename std::invoke_result_t<Action &>::value_type;
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            co_await resumeIn(outer);
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            try {
                result.emplace(co_await std::move(task));
            } catch (...) {
                failure = std::current_exception();
            }
            // The action's last load resumed it inside the zone; its caller continues outside again.
            co_await resumeIn(outer);
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    FreshReadZone() = delete;
};
