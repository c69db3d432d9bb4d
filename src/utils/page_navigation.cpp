/*
 * Builds the ways of leaving a page on the router's virtual calls, each acting only while the page
 * is current.
 */
#include "utils/page_navigation.h"

#include "async/fire_and_forget.h"

PageNavigation::PageNavigation(QObject *parent)
    : QObject(parent)
{
}

PageNavigation::~PageNavigation() = default;

void PageNavigation::leave(const QWidget *page)
{
    // The answer is dropped, so the caller does not learn whether the page stayed.
    if (isCurrent(page))
        fireAndForget(askToPop());
}

void PageNavigation::leaveOr(const QWidget *page, const QString &fallback)
{
    if (!isCurrent(page))
        return;
    // A page that refuses to be left stays; the fallback is only for when nothing can be popped.
    if (canPop())
        fireAndForget(askToPop());
    else if (!fallback.isEmpty())
        go(fallback);
}

bool PageNavigation::popIfCurrent(const QWidget *page, const QVariant &result)
{
    // False means either that the page is not current or that nothing was popped.
    return isCurrent(page) && pop(result);
}

void PageNavigation::replaceIfCurrent(const QWidget *page, const QString &location, const QVariant &extra)
{
    if (isCurrent(page))
        replace(location, extra);
}

bool isCurrentPage(const PageNavigation *navigation, const QWidget *page)
{
    return navigation && navigation->isCurrent(page);
}
