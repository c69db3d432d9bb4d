/*
 * Runs a caller's question through the modal guard of the page's navigator and folds the optional
 * result into a plain bool, empty counting as false.
 */
#include "pages/messages/modal_question.h"

#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"

QCoro::Task<bool> askModalQuestion(
    QPointer<PageNavigation> navigation, QPointer<QWidget> page, std::function<QCoro::Task<bool>(QWidget *page)> ask)
{
    if (!navigation || !page)
        co_return false;
    const QPointer<RouteNavigator> navigator(navigation->navigatorOf(page));
    auto asking = GuardedNavigation::runGuardedModal(navigator, [page, ask = std::move(ask)]() -> QCoro::Task<bool> {
        // The page may be gone by the time the guard starts this.
        if (!page)
            co_return false;
        co_return co_await ask(page);
    });
    const auto outcome = co_await std::move(asking);
    co_return outcome && *outcome;
}
