#include "viewmodels/auth/onboarding_logout_view_model.h"

#include "providers/provider_container.h"
#include "stores/auth/session_termination_coordinator.h"

OnboardingLogoutViewModel::OnboardingLogoutViewModel(ProviderContainer &container)
    // The sign-out ends the session its screen belongs to: its actions follow no identity.
    : ScreenStateHolder<bool>(container.read(sessionTerminationCoordinatorProvider).running)
    , m_container(container)
{
    m_container.listen(this, sessionTerminationCoordinatorProvider,
        [this](const auto &...) { setState(m_container.read(sessionTerminationCoordinatorProvider).running); });
}

OnboardingLogoutViewModel::~OnboardingLogoutViewModel() = default;

void OnboardingLogoutViewModel::showActionError(const QString &)
{
}

QCoro::Task<void> OnboardingLogoutViewModel::logout()
{
    // Beside any other press: the coordinator runs one sign-out and every caller waits for it.
    auto running = runSideAction([this](ScreenAction &) -> QCoro::Task<void> {
        const auto coordinator = m_container.read(sessionTerminationCoordinatorProvider.notifier());
        auto ending = coordinator->terminate();
        (void)co_await std::move(ending);
    });
    (void)co_await std::move(running);
}
