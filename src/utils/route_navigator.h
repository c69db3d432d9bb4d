#pragma once

#include "utils/action_guard.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

// The side of a navigator (a stack of pages) that the guarded navigation helpers use. Each
// navigator owns one guard for pushes and one for modals, so they live exactly as long as it.
class RouteNavigator : public QObject {
    Q_OBJECT

public:
    explicit RouteNavigator(QObject *parent = nullptr);
    ~RouteNavigator() override;

    // Shows the page of the location (with its route argument) before the task first suspends; the
    // task completes with the page's result, an invalid QVariant for none, once the page is popped.
    // Arguments by value: implementations are coroutines that outlive the caller's temporaries.
    virtual QCoro::Task<QVariant> push(QString location, QVariant extra) = 0;

    [[nodiscard]] ActionGuard &navigationGuard() { return m_navigationGuard; }
    [[nodiscard]] ActionGuard &modalGuard() { return m_modalGuard; }

private:
    ActionGuard m_navigationGuard;
    ActionGuard m_modalGuard;
};
