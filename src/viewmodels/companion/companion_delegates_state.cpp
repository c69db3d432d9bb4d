/*
 * Shows the contact grants together with the state of the companion command runner, and sends
 * decisions on them. Changes of either provider lead to recompute(), which builds the view anew.
 * decide() does not report an outcome itself: a failure reaches the view through the runner's
 * state, and the list is read again afterwards.
 */
#include "viewmodels/companion/companion_delegates_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/provider_container.h"
#include "utils/json_read.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_delegate_providers.h"

#include <QPointer>

CompanionDelegatesState::CompanionDelegatesState(ProviderContainer &container, QObject *parent)
    : StateHolder(CompanionDelegatesView {}, parent)
    , m_container(container)
{
    m_grants = m_container.listen(
        companionDelegatesProvider, [this](const AsyncValue<CompanionPage<CompanionDelegateGrant>> &) { recompute(); });
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionDelegatesState::~CompanionDelegatesState() = default;

void CompanionDelegatesState::recompute()
{
    CompanionDelegatesView view;
    view.grants = m_container.read(companionDelegatesProvider);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // The runner's failure is shown whichever companion command caused it, not just a decision
    // made here.
    view.commandError = commands.hasError() ? commands.error() : nullptr;
    setState(view);
}

void CompanionDelegatesState::refresh()
{
    m_container.invalidate(companionDelegatesProvider);
}

void CompanionDelegatesState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

QCoro::Task<void> CompanionDelegatesState::decide(CompanionDelegateGrant grant, QString decision)
{
    // The holder may be destroyed while the command runs; the repository and the runner are held
    // by shared pointers for that time.
    QPointer<CompanionDelegatesState> self(this);
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // The version is the one of the grant as the user saw it, not one read at sending time.
    const Json body { { "expected_version", grant.version }, { "decision", JsonRead::toStd(decision) } };
    const QString id = grant.id;
    auto running = commands->execute<bool>(QStringLiteral("delegate-") + id, body, [repository, id, body](QString key) {
        // The coroutine captures nothing and takes its values as parameters, which are copied into
        // its frame. Captures would live in this temporary lambda, which is gone once the call has
        // returned the task.
        return [](std::shared_ptr<CompanionRepository> repository, QString id, Json body, QString key) -> QCoro::Task<bool> {
            auto sending = repository->command(
                QStringLiteral("/delegate-grants/") + companionPathSegment(id) + QStringLiteral("/decisions"), body, key);
            co_await std::move(sending);
            co_return true;
        }(repository, id, body, std::move(key));
    });
    (void)co_await std::move(running);
    // The result is dropped on purpose here: after a failure too, the grant may have changed in
    // the meantime.
    if (self)
        refresh();
}
