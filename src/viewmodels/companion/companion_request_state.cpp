/*
 * Shows one open request and claims it through the shared companion command runner. Changes of the
 * request provider and of the runner both lead to recompute, which rebuilds the view that claim
 * then checks before sending. A claim carries the version last read, and afterwards the request
 * and the staff orders are invalidated. A refusal is turned into text for the page and removed
 * from the runner.
 */
#include "viewmodels/companion/companion_request_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_staff_providers.h"
#include "viewmodels/companion/companion_staff_refresh.h"

#include <QPointer>

CompanionRequestState::CompanionRequestState(ProviderContainer &container, QString requestId)
    : ScreenStateHolder(CompanionRequestView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_requestId(std::move(requestId))
{
    m_request = m_container.listen(
        companionRequestProvider(m_requestId), [this](const AsyncValue<CompanionBooking> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionRequestState::~CompanionRequestState() = default;

void CompanionRequestState::recompute()
{
    CompanionRequestView view = state();
    // The previous value is carried over while a reload runs. Without it known() would be empty
    // meanwhile and the button would change to the unavailable label; with it the label stays and
    // only the button is disabled.
    view.request = m_container.read(companionRequestProvider(m_requestId)).copyWithPrevious(view.request);
    view.commandRunning = m_container.read(companionCommandsProvider).isLoading();
    setState(view);
}

void CompanionRequestState::refresh()
{
    m_container.invalidate(companionRequestProvider(m_requestId));
}

QCoro::Task<CompanionClaimOutcome> CompanionRequestState::claim()
{
    const CompanionRequestView &view = state();
    // m_claiming guards this page's own claim, while buttonEnabled also refuses when any companion
    // command runs. It further ensures that known() holds a request, which the version below
    // relies on.
    if (m_claiming || !view.buttonEnabled())
        co_return CompanionClaimOutcome {};
    m_claiming = true;
    const QString id = m_requestId;
    const Json body { { "expected_version", view.known()->version } };
    // The page may be destroyed during the wait, so what is needed afterwards is held in locals.
    // The container outlives the page.
    ProviderContainer *container = &m_container;
    const std::shared_ptr<CompanionRepository> repository = container->read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = container->read(companionCommandsProvider.notifier());
    const std::weak_ptr<CompanionCommands> runner = commands;
    QPointer<CompanionRequestState> self(this);
    auto claiming = commands->execute<bool>(QStringLiteral("claim-") + id, body, [repository, id, body](QString key) {
        // The captures are passed on as parameters because a coroutine copies its parameters into
        // its frame, but not the captures of its lambda, which die with the closure.
        return [](std::shared_ptr<CompanionRepository> repository, QString id, Json body, QString key) -> QCoro::Task<bool> {
            auto sending = repository->bookingAction(id, QStringLiteral("claim"), body, key);
            co_await std::move(sending);
            co_return true;
        }(repository, id, body, std::move(key));
    });
    const std::optional<bool> claimed = co_await std::move(claiming);
    const std::shared_ptr<CompanionCommands> used = runner.lock();
    if (!self) {
        // Nobody is left to show the failure: the runner must not keep it for the next page.
        if (used)
            used->dismissError();
        co_return CompanionClaimOutcome {};
    }
    self->m_claiming = false;
    // Another runner in the container means this claim belongs to a state that is gone: nothing is
    // invalidated or reported.
    if (!used || container->read(companionCommandsProvider.notifier()) != used)
        co_return CompanionClaimOutcome {};
    // Done after a refusal too, since the request may have changed since it was read.
    container->invalidate(companionRequestProvider(id));
    companionInvalidateStaffOrders(*container, claimed.value_or(false));
    if (claimed.value_or(false))
        co_return CompanionClaimOutcome { true, std::nullopt };
    const AsyncValue<std::monostate> after = used->state();
    // Neither a value nor an error means there is no refusal to show.
    if (!after.hasError())
        co_return CompanionClaimOutcome {};
    // The text is taken before the failure is dismissed; from then on only the returned outcome
    // carries it.
    const QString message = failureText(after.error(), FailureTextDomain::companion);
    used->dismissError();
    co_return CompanionClaimOutcome { false, message };
}
