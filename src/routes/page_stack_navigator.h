#pragma once

#include "utils/route_navigator.h"

#include <QPointer>

class AppRouter;

// The navigator of one page stack (the root stack above the shell, or one branch of it). Pages find
// theirs through AppRouter::navigatorOf so that the guarded helpers keep one guard per stack; a push
// goes through the router and its redirect, which places the page on the stack its route names.
class PageStackNavigator final : public RouteNavigator {
    Q_OBJECT

public:
    PageStackNavigator(AppRouter *router, int branch, QObject *parent = nullptr);

    QCoro::Task<QVariant> push(QString location, QVariant extra) override;

    // The branch index, or -1 for the root stack.
    [[nodiscard]] int branch() const { return m_branch; }

private:
    QPointer<AppRouter> m_router;
    int m_branch;
};
