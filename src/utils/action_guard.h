#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace ActionGuardDetail {

// Shared with the runs in flight, so a run that ends after its guard was destroyed touches nothing.
struct RunState {
    bool running = false;
};

template<typename T> struct Unwrap {
    using type = T;
    static constexpr bool isTask = false;
};

template<typename T> struct Unwrap<QCoro::Task<T>> {
    using type = T;
    static constexpr bool isTask = true;
};

// What a guarded run gives: the action's value, or none when the guard refused; for actions
// without a value, whether the action ran.
template<typename T> using Outcome = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

template<typename Action> using ActionValue = typename Unwrap<std::invoke_result_t<Action &>>::type;

struct RunningScope {
    std::weak_ptr<RunState> state;
    ~RunningScope()
    {
        if (const auto alive = state.lock())
            alive->running = false;
    }
};

template<typename Value, typename Action>
QCoro::Task<Outcome<Value>> runAccepted(std::weak_ptr<RunState> state, Action action)
{
    // Cleared however the run ends, a failure included; the failure itself passes on unchanged.
    const RunningScope scope { std::move(state) };
    constexpr bool isTask = Unwrap<std::invoke_result_t<Action &>>::isTask;
    // Tasks are bound to locals before they are awaited: GCC 12 may destroy a non-trivial temporary
    // of a co_await expression twice.
    if constexpr (std::is_void_v<Value>) {
        if constexpr (isTask) {
            auto task = action();
            co_await std::move(task);
        } else {
            action();
        }
        co_return true;
    } else if constexpr (isTask) {
        auto task = action();
        co_return Outcome<Value>(co_await std::move(task));
    } else {
        co_return Outcome<Value>(action());
    }
}

template<typename Result> QCoro::Task<Result> refused()
{
    co_return Result {};
}

} // namespace ActionGuardDetail

// Keeps an action (submit, send, follow) from running twice: a start is refused while a run is in
// progress or less than the interval after the previous accepted start. Screens keep one per button.
class ActionGuard final {
public:
    // Monotonic milliseconds; tests pass a fake.
    using TimeSource = std::function<qint64()>;

    static constexpr std::chrono::milliseconds kDefaultInterval { 500 };

    explicit ActionGuard(std::chrono::milliseconds interval = kDefaultInterval, TimeSource now = {});
    Q_DISABLE_COPY_MOVE(ActionGuard)

    // Runs the action (a function giving a value, nothing, or a QCoro::Task of either) unless the
    // guard refuses. Gives std::optional of the value (none when refused), or a bool for actions
    // without a value. A refusal is decided before run() returns.
    template<typename Action>
    QCoro::Task<ActionGuardDetail::Outcome<ActionGuardDetail::ActionValue<Action>>> run(Action action)
    {
        using Value = ActionGuardDetail::ActionValue<Action>;
        if (!tryStart())
            return ActionGuardDetail::refused<ActionGuardDetail::Outcome<Value>>();
        return ActionGuardDetail::runAccepted<Value>(std::weak_ptr(m_state), std::move(action));
    }

    // Forgets the last start, so the interval no longer applies; a run in progress still blocks.
    void reset();

    [[nodiscard]] bool isRunning() const { return m_state->running; }
    [[nodiscard]] std::chrono::milliseconds interval() const { return m_interval; }

    // The default time source: milliseconds of a monotonic clock.
    [[nodiscard]] static qint64 monotonicMillis();

private:
    [[nodiscard]] bool tryStart();

    std::chrono::milliseconds m_interval;
    TimeSource m_now;
    std::optional<qint64> m_lastStartedAt;
    std::shared_ptr<ActionGuardDetail::RunState> m_state;
};
