#include "pages/messages/modal_question.h"

#include "routes/app_router.h"
#include "utils/guarded_navigation.h"

QCoro::Task<bool> askModalQuestion(
    QPointer<AppRouter> router, QPointer<QWidget> page, std::function<QCoro::Task<bool>(QWidget *page)> ask)
{
    if (!router || !page)
        co_return false;
    const QPointer<RouteNavigator> navigator(router->navigatorOf(page));
    auto asking = GuardedNavigation::runGuardedModal(navigator, [page, ask = std::move(ask)]() -> QCoro::Task<bool> {
        if (!page)
            co_return false;
        co_return co_await ask(page);
    });
    const auto outcome = co_await std::move(asking);
    co_return outcome && *outcome;
}
