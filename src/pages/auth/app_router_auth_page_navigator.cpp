#include "pages/auth/app_router_auth_page_navigator.h"

#include "routes/app_router.h"

AppRouterAuthPageNavigator::AppRouterAuthPageNavigator(AppRouter *router)
    : m_router(router)
{
}

bool AppRouterAuthPageNavigator::isCurrent(const QWidget *page) const
{
    return m_router && page && m_router->currentPage() == page;
}

RouteNavigator *AppRouterAuthPageNavigator::navigatorOf(const QWidget *page) const
{
    return m_router ? m_router->navigatorOf(page) : nullptr;
}

void AppRouterAuthPageNavigator::replace(const QString &location)
{
    if (m_router)
        m_router->replace(location);
}

bool AppRouterAuthPageNavigator::pop()
{
    return m_router && m_router->pop();
}
