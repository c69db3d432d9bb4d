#include "viewmodels/auth/onboarding_logout_view_model.h"

#include "providers/provider_container.h"
#include "stores/auth/session_termination_providers.h"

OnboardingLogoutViewModel::OnboardingLogoutViewModel(ProviderContainer &container)
    : StateHolder<bool>(container.read(sessionTerminationCoordinatorProvider).running)
    , m_container(container)
{
    m_container.listen(this, sessionTerminationCoordinatorProvider,
        [this](const auto &...) { setState(m_container.read(sessionTerminationCoordinatorProvider).running); });
}

OnboardingLogoutViewModel::~OnboardingLogoutViewModel() = default;

QCoro::Task<void> OnboardingLogoutViewModel::logout()
{
    const auto coordinator = m_container.read(sessionTerminationCoordinatorProvider.notifier());
    auto ending = coordinator->terminate();
    (void)co_await std::move(ending);
}
