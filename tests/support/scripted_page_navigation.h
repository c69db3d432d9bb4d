#pragma once

#include "utils/page_navigation.h"
#include "utils/route_navigator.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace testsupport {

// The stack a page's guarded pushes go to without a router: it records each location, and the page pushed closes
// at once.
class ScriptedRouteNavigator final : public RouteNavigator {
public:
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushed << location;
        co_return QVariant();
    }

    QStringList pushed;
};

// A page's navigation without a router: it answers what the test says and records what the page asked for.
class ScriptedPageNavigation final : public PageNavigation {
public:
    [[nodiscard]] bool isCurrent(const QWidget *) const override { return current; }
    [[nodiscard]] bool canPop() const override { return poppable; }
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *) const override { return navigator; }
    [[nodiscard]] RouteNavigator *rootNavigator() const override { return navigator; }
    void go(const QString &location, const QVariant &) override { went << location; }
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushed << location;
        co_return QVariant();
    }
    void replace(const QString &location, const QVariant &extra) override
    {
        replaced << location;
        replacedExtras << extra;
    }
    bool pop(const QVariant &result) override
    {
        popped << result;
        if (onPop)
            onPop(result);
        return poppable;
    }
    QCoro::Task<bool> askToPop(QVariant result) override
    {
        ++asks;
        if (!leaves)
            co_return false;
        co_return pop(result);
    }

    bool current = true;
    bool poppable = true;
    // What askToPop hears from the page asked: false keeps it.
    bool leaves = true;
    RouteNavigator *navigator = nullptr;
    std::function<void(const QVariant &result)> onPop;
    QStringList went;
    QStringList pushed;
    QStringList replaced;
    QList<QVariant> replacedExtras;
    QList<QVariant> popped;
    int asks = 0;
};

} // namespace testsupport
