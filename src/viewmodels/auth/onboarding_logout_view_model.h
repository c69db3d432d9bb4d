#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <qcoro/qcorotask.h>

class ProviderContainer;

// What the onboarding screens' "退出账号" draws and runs: whether a sign-out runs now (started there or anywhere
// else), and the sign-out itself through the session's termination coordinator.
class OnboardingLogoutViewModel final : public ScreenStateHolder<bool> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit OnboardingLogoutViewModel(ProviderContainer &container);
    ~OnboardingLogoutViewModel() override;

    [[nodiscard]] bool isRunning() const { return state(); }

    // Ends the session; completes once it ended (or the sign-out already running ended).
    QCoro::Task<void> logout();

protected:
    // The termination coordinator reports its own outcome; nothing is shown here.
    void showActionError(const QString &message) override;

private:
    ProviderContainer &m_container;
};
