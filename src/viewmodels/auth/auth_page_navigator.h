#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

class QWidget;
class RouteNavigator;

// What the sign-in screens need of the router: whether a page is the one on top, the navigator of its stack (for
// the guarded pushes and modals), and replacing or closing the top page. The application passes the router's
// adapter; tests script it.
class AuthPageNavigator {
public:
    virtual ~AuthPageNavigator() = default;

    // True while the page is the current route (no page or dialog above it).
    [[nodiscard]] virtual bool isCurrent(const QWidget *page) const = 0;
    [[nodiscard]] virtual RouteNavigator *navigatorOf(const QWidget *page) const = 0;
    virtual void replace(const QString &location) = 0;
    // Closes the top page; false when there is nothing to close.
    virtual bool pop() = 0;
};
