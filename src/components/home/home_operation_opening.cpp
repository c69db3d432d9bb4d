/*
 * Turns a banner into one navigation step. open() maps the banner to a target and then does
 * nothing, awaits a guarded push, or awaits a guarded launch whose refusal homeLaunchOrToast()
 * reports.
 */
#include "components/home/home_operation_opening.h"

#include "api/home/home_content.h"
#include "components/common/nuvo_toast.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/home/home_operation_target.h"

#include <QWidget>

namespace {

// Parameters are taken by value so that the coroutine frame owns them across the suspension.
QCoro::Task<void> homeLaunchOrToast(
    HomeOperationOpening::Launch launch, QPointer<QWidget> context, std::optional<QString> url)
{
    auto launching = launch(std::move(url));
    const bool opened = co_await std::move(launching);
    // The context is tested after the await, since the widget may have been destroyed or hidden
    // meanwhile.
    if (!opened && context && context->isVisible())
        NuvoToast::show(context, HomeOperationOpening::kCannotOpenLink);
}

} // namespace

QCoro::Task<void> HomeOperationOpening::open(QPointer<RouteNavigator> navigator, QPointer<QWidget> context,
    Launch launch, HomeBanner banner)
{
    const HomeOperationTarget target = HomeOperationTarget::of(banner);
    switch (target.kind) {
    case HomeOperationTarget::Kind::Nothing:
        co_return;
    case HomeOperationTarget::Kind::Push: {
        auto push = GuardedNavigation::pushGuarded(navigator, target.location);
        co_await std::move(push);
        co_return;
    }
    case HomeOperationTarget::Kind::ExternalUrl: {
        // Calling an empty std::function would throw, so without a launcher the address is dropped
        // silently.
        if (!launch)
            co_return;
        // Not a coroutine itself: its captures would die with the lambda before the launch ends.
        auto action = [launch, context, url = target.url]() { return homeLaunchOrToast(launch, context, url); };
        auto run = GuardedNavigation::runGuardedNavigation(navigator, std::move(action));
        co_await std::move(run);
        co_return;
    }
    }
}
