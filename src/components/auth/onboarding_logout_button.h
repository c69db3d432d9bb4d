#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;

// "退出账号" of the onboarding screens: after a confirmation it ends the session and leaves for "/login". While a
// sign-out runs (from here or anywhere else) it is disabled and reads "退出中…".
class OnboardingLogoutButton final : public QPushButton {
    Q_OBJECT

public:
    using GoAction = std::function<void(const QString &location)>;

    // The container must outlive the button.
    explicit OnboardingLogoutButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~OnboardingLogoutButton() override;

    // Replaces the router's location (the pages' route registration passes the router's go).
    void setGoAction(GoAction go) { m_go = std::move(go); }

    // The confirmation, then the sign-out; what a tap runs.
    QCoro::Task<void> confirmAndLogout();

private:
    void render();

    ProviderContainer &m_container;
    GoAction m_go;
    bool m_confirming = false;
};
