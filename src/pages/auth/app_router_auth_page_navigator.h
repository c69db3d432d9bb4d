#pragma once

#include "viewmodels/auth/auth_page_navigator.h"

#include <QPointer>

#include <memory>

class AppRouter;
class LegalRuntime;

// The sign-in screens' view of one router, with the legal runtime whose pending updates they ask about. A router
// that is gone answers "not current" and does nothing.
class AppRouterAuthPageNavigator final : public AuthPageNavigator {
public:
    AppRouterAuthPageNavigator(AppRouter *router, std::shared_ptr<LegalRuntime> legal);

    [[nodiscard]] bool isCurrent(const QWidget *page) const override;
    [[nodiscard]] RouteNavigator *navigatorOf(const QWidget *page) const override;
    void replace(const QString &location) override;
    bool pop() override;
    [[nodiscard]] QCoro::Task<bool> ensureLegalScope(QWidget *page, QString scope) override;

private:
    QPointer<AppRouter> m_router;
    std::shared_ptr<LegalRuntime> m_legal;
};
