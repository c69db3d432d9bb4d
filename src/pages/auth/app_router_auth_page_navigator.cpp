/*
 * Forwards the sign-in screens' navigation requests to the router through a guarded pointer,
 * tested before each use because the router may be destroyed first. The legal question goes to the
 * legal runtime and needs no router.
 */
#include "pages/auth/app_router_auth_page_navigator.h"

#include "pages/legal/remote_legal_host.h"
#include "routes/app_router.h"

AppRouterAuthPageNavigator::AppRouterAuthPageNavigator(AppRouter *router, std::shared_ptr<LegalRuntime> legal)
    : m_router(router)
    , m_legal(std::move(legal))
{
}

bool AppRouterAuthPageNavigator::isCurrent(const QWidget *page) const
{
    // Without the page test, a null page would match a router that has no current page.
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

QCoro::Task<bool> AppRouterAuthPageNavigator::ensureLegalScope(QWidget *page, QString scope)
{
    return ensureRemoteLegalScope(page, m_legal, std::move(scope));
}
