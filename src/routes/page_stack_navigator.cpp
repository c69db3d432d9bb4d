/*
 * Forwards a page's push to the router, which picks the stack; once the router is gone, the push
 * completes with an empty QVariant.
 */
#include "routes/page_stack_navigator.h"

#include "routes/app_router.h"

PageStackNavigator::PageStackNavigator(AppRouter *router, int branch, QObject *parent)
    : RouteNavigator(parent)
    , m_router(router)
    , m_branch(branch)
{
}

QCoro::Task<QVariant> PageStackNavigator::push(QString location, QVariant extra)
{
    if (!m_router)
        return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
    return m_router->push(std::move(location), std::move(extra));
}
