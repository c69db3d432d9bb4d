/*
 * Mirrors two providers, the detail of one assignment and the state of the shared command runner,
 * into the single view the page draws. A change in either one runs recompute, which reads both
 * again, so the result does not depend on which fired. An appeal goes out through the runner and
 * then invalidates the detail, so its effect comes back by the same listening path. The success
 * notice is instead written straight into the view and cleared by a delayed coroutine.
 */
#include "viewmodels/companion/companion_history_detail_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_history_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QPointer>

CompanionHistoryDetailState::CompanionHistoryDetailState(ProviderContainer &container, QString assignmentId, Clock &clock)
    : ScreenStateHolder(CompanionHistoryDetailView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
{
    setActionTime([&clock] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
    });
    // The id has to be in the state before the first listen and recompute, because both build
    // their provider key from it.
    CompanionHistoryDetailView view;
    view.assignmentId = std::move(assignmentId);
    setState(view);
    m_detail = m_container.listen(companionHistoryDetailProvider(state().assignmentId),
        [this](const AsyncValue<CompanionHistoryDetail> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionHistoryDetailState::~CompanionHistoryDetailState() = default;

void CompanionHistoryDetailState::recompute()
{
    // Starting from the current state keeps the id, the notice and its serial; only the fields fed
    // by the providers are replaced.
    CompanionHistoryDetailView view = state();
    view.detail = m_container.read(companionHistoryDetailProvider(view.assignmentId));
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // No failure is passed on while a command runs, whatever error the loading value may hold.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

void CompanionHistoryDetailState::refresh()
{
    m_container.invalidate(companionHistoryDetailProvider(state().assignmentId));
}

QCoro::Task<void> CompanionHistoryDetailState::pullRefresh()
{
    refresh();
    // Taken after the invalidation, so that it waits for the new read and not for the value held
    // before.
    auto reading = m_container.future(companionHistoryDetailProvider(state().assignmentId));
    try {
        (void)co_await std::move(reading);
    } catch (...) {
    }
}

QCoro::Task<bool> CompanionHistoryDetailState::appeal(QString reason)
{
    const QString trimmed = Text::trim(reason);
    if (trimmed.isEmpty())
        co_return false;
    const QString id = state().assignmentId;
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const Json body { { "reason", JsonRead::toStd(trimmed) } };
    // Written by reference from inside the action; this frame outlives that use because it awaits
    // the action below. It stays false if the body never runs or the write fails.
    bool sent = false;
    auto run = [this, repository, commands, body, id, &sent](ScreenAction &action) -> QCoro::Task<void> {
        CompanionCommands::Action<bool> post = [repository, body, id](QString key) -> QCoro::Task<bool> {
            auto posting = repository->command(companionHistoryAppealsPath(id), body, std::move(key));
            co_await std::move(posting);
            co_return true;
        };
        auto executing = commands->execute<bool>(QStringLiteral("history-appeal-") + id, body, std::move(post));
        const std::optional<bool> done = co_await action.wait(std::move(executing));
        // What the server now reports decides the appeals, the button and the pending line, whatever the outcome.
        m_container.invalidate(companionHistoryDetailProvider(id));
        m_container.invalidate(companionHistoryProvider);
        if (!done.value_or(false))
            co_return;
        sent = true;
        CompanionHistoryDetailView view = state();
        view.notice = kAppealSent;
        ++view.noticeSerial;
        const quint64 serial = view.noticeSerial;
        setState(view);
        fireAndForget(clearNoticeLater(serial));
    };
    auto running = runAction(std::move(run));
    (void)co_await std::move(running);
    co_return sent;
}

QCoro::Task<void> CompanionHistoryDetailState::clearNoticeLater(quint64 serial)
{
    QPointer<CompanionHistoryDetailState> self(this);
    co_await sleepFor(m_clock, kNoticeDuration);
    // Null once the holder was destroyed during the sleep. The serial guards a newer notice: with
    // serial 1 shown at 0 s and serial 2 at 3 s, the first timer wakes at 4 s, sees 2 and leaves
    // the text for the second to clear at 7 s.
    if (!self || self->state().noticeSerial != serial)
        co_return;
    CompanionHistoryDetailView view = self->state();
    view.notice.clear();
    self->setState(view);
}

void CompanionHistoryDetailState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
