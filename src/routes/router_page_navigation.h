#pragma once

#include "utils/page_navigation.h"

#include <QPointer>

class AppRouter;

// The pages' handle on one router (AppRouter::pageNavigation). A router that is gone answers "not current" and does
// nothing.
class RouterPageNavigation final : public PageNavigation {
    Q_OBJECT

public:
    explicit RouterPageNavigation(AppRouter *router, QObject *parent = nullptr);

    [[nodiscard]] bool isCurrent(const QWidget *page) const override;
    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *page) const override;
    [[nodiscard]] RouteNavigator *rootNavigator() const override;
    void go(const QString &location, const QVariant &extra) override;
    QCoro::Task<QVariant> push(QString location, QVariant extra) override;
    void replace(const QString &location, const QVariant &extra) override;
    bool pop(const QVariant &result) override;
    QCoro::Task<bool> askToPop(QVariant result) override;

private:
    QPointer<AppRouter> m_router;
};
