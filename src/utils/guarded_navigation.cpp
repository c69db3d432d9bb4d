#include "utils/guarded_navigation.h"

#include <optional>

namespace GuardedNavigation {

QCoro::Task<QVariant> pushGuarded(QPointer<RouteNavigator> navigator, QString location, QVariant extra)
{
    if (!navigator)
        co_return QVariant();
    // The guarded action only starts the push, so the guard is free again at once and only its
    // interval refuses a second tap; the page's result is awaited outside the guard.
    std::optional<QCoro::Task<QVariant>> page;
    auto startPush = [&page, &navigator, &location, &extra] { page.emplace(navigator->push(location, extra)); };
    auto run = navigator->navigationGuard().run(std::move(startPush));
    const bool pushed = co_await std::move(run);
    if (!pushed)
        co_return QVariant();
    try {
        QVariant result = co_await std::move(*page);
        if (navigator)
            navigator->navigationGuard().reset();
        co_return result;
    } catch (...) {
        if (navigator)
            navigator->navigationGuard().reset();
        throw;
    }
}

} // namespace GuardedNavigation
