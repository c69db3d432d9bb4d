#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

class QWidget;
class RouteNavigator;

// What the sign-in screens need of the router: whether a page is the one on top, the navigator of its stack (for
// the guarded pushes and modals), replacing or closing the top page, and the legal update page a scope may still
// need. The application passes the router's adapter; tests script it.
class AuthPageNavigator {
public:
    virtual ~AuthPageNavigator() = default;

    // True while the page is the current route (no page or dialog above it).
    [[nodiscard]] virtual bool isCurrent(const QWidget *page) const = 0;
    [[nodiscard]] virtual RouteNavigator *navigatorOf(const QWidget *page) const = 0;
    virtual void replace(const QString &location) = 0;
    // Closes the top page; false when there is nothing to close.
    virtual bool pop() = 0;
    // When the legal scope has an update the user has not accepted, shows its update page above the page until it
    // is closed. True when the feature may go on.
    [[nodiscard]] virtual QCoro::Task<bool> ensureLegalScope(QWidget *page, QString scope) = 0;
};
