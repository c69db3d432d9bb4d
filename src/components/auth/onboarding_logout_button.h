#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class OnboardingLogoutViewModel;

// "退出账号" of the onboarding screens: after a confirmation it has its holder end the session and leaves for
// "/login". While a sign-out runs (from here or anywhere else) it is disabled and reads "退出中…".
class OnboardingLogoutButton final : public QPushButton {
    Q_OBJECT

public:
    using GoAction = std::function<void(const QString &location)>;

    explicit OnboardingLogoutButton(std::shared_ptr<OnboardingLogoutViewModel> model, QWidget *parent = nullptr);
    ~OnboardingLogoutButton() override;

    // Replaces the router's location (the pages' route registration passes the router's go).
    void setGoAction(GoAction go) { m_go = std::move(go); }

    // The confirmation, then the sign-out; what a tap runs.
    QCoro::Task<void> confirmAndLogout();

private:
    void render();

    std::shared_ptr<OnboardingLogoutViewModel> m_model;
    GoAction m_go;
    bool m_confirming = false;
};
