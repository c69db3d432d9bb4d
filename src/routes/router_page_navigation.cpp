/*
 * Forwards the pages' navigation calls to the router and relays its location changes as
 * currentChanged. The router is held by a QPointer, which turns null when the router is destroyed,
 * so each call tests it first.
 */
#include "routes/router_page_navigation.h"

#include "routes/app_router.h"

#include <QWidget>

RouterPageNavigation::RouterPageNavigation(AppRouter *router, QObject *parent)
    : PageNavigation(parent)
    , m_router(router)
{
    if (router)
        connect(router, &AppRouter::locationChanged, this, &PageNavigation::currentChanged);
}

bool RouterPageNavigation::isCurrent(const QWidget *page) const
{
    if (!m_router || !page)
        return false;
    const QWidget *top = m_router->currentPage();
    // Any widget inside the top page counts as current too. isAncestorOf() stops at window
    // borders, so a dialog with the page as its parent does not.
    return top && (top == page || top->isAncestorOf(page));
}

bool RouterPageNavigation::canPop() const
{
    return m_router && m_router->canPopNow();
}

RouteNavigator *RouterPageNavigation::navigatorOf(const QWidget *page) const
{
    return m_router ? m_router->navigatorOf(page) : nullptr;
}

RouteNavigator *RouterPageNavigation::rootNavigator() const
{
    return m_router ? m_router->rootNavigator() : nullptr;
}

void RouterPageNavigation::go(const QString &location, const QVariant &extra)
{
    if (m_router)
        m_router->go(location, extra);
}

QCoro::Task<QVariant> RouterPageNavigation::push(QString location, QVariant extra)
{
    // The caller still gets a task it can await: it finishes with an invalid QVariant. The lambda
    // captures nothing, so its coroutine does not depend on the temporary closure.
    if (!m_router)
        return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
    return m_router->push(std::move(location), std::move(extra));
}

void RouterPageNavigation::replace(const QString &location, const QVariant &extra)
{
    if (m_router)
        m_router->replace(location, extra);
}

bool RouterPageNavigation::pop(const QVariant &result)
{
    return m_router && m_router->pop(result);
}

QCoro::Task<bool> RouterPageNavigation::askToPop(QVariant result)
{
    if (!m_router)
        return []() -> QCoro::Task<bool> { co_return false; }();
    return m_router->askToPop(std::move(result));
}
