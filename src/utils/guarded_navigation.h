#pragma once

#include "utils/action_guard.h"
#include "utils/route_navigator.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

// Pushes and modals guarded per navigator, so a double tap opens a page or a dialog once. The
// guard is reset as soon as the page or the modal closes, so the next tap works at once. Pushes and
// modals use separate guards: a modal may open while a push is within its interval.
namespace GuardedNavigation {

// Pushes the location unless the navigator is gone or its push guard refuses (then an invalid
// QVariant at once); otherwise waits for the page's result and resets the guard when it is popped.
QCoro::Task<QVariant> pushGuarded(QPointer<RouteNavigator> navigator, QString location, QVariant extra = {});

namespace detail {

template<typename Value, typename Show> QCoro::Task<Value> showThenReset(QPointer<RouteNavigator> navigator, Show show)
{
    struct ResetOnExit {
        QPointer<RouteNavigator> navigator;
        ~ResetOnExit()
        {
            if (navigator)
                navigator->modalGuard().reset();
        }
    } const resetOnExit { navigator };
    auto shown = show();
    if constexpr (std::is_void_v<Value>)
        co_await std::move(shown);
    else
        co_return co_await std::move(shown);
}

} // namespace detail

// Runs the action through the navigator's push guard; nothing when the navigator is gone.
template<typename Action> QCoro::Task<void> runGuardedNavigation(QPointer<RouteNavigator> navigator, Action action)
{
    if (!navigator)
        co_return;
    auto run = navigator->navigationGuard().run(std::move(action));
    co_await std::move(run);
}

// Runs show (a function giving a QCoro::Task that completes when the modal closes) through the
// navigator's modal guard: taps while the modal is open are refused, and the guard is reset when
// it closes, also when showing failed. Gives what show gave, or none when refused.
template<typename Show>
QCoro::Task<ActionGuardDetail::Outcome<ActionGuardDetail::ActionValue<Show>>> runGuardedModal(
    QPointer<RouteNavigator> navigator, Show show)
{
    using Value = ActionGuardDetail::ActionValue<Show>;
    static_assert(ActionGuardDetail::Unwrap<std::invoke_result_t<Show &>>::isTask,
        "show must give a QCoro::Task that completes when the modal closes");
    if (!navigator)
        co_return ActionGuardDetail::Outcome<Value> {};
    // Named, not temporaries of the co_await expression: GCC 12 may destroy those twice.
    auto guarded = [navigator, show = std::move(show)]() mutable {
        return detail::showThenReset<Value>(navigator, std::move(show));
    };
    auto run = navigator->modalGuard().run(std::move(guarded));
    co_return co_await std::move(run);
}

} // namespace GuardedNavigation
