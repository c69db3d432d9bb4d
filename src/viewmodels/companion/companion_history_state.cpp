/*
 * Backs the history list with a paged store whose loader reads each page by cursor through the
 * history provider, while recompute copies only the command runner's state into the view. Because
 * the loader goes through the provider, a refresh or a return from a detail page first invalidates
 * the provider and then asks the store to load.
 */
#include "viewmodels/companion/companion_history_state.h"

#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_paged_page.h"
#include "stores/companion/companion_history_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"

namespace {

// The cursor is taken by value so the coroutine owns it across the wait. No cursor means the first
// page, and a failed read is thrown on to the store.
QCoro::Task<PagedPage> loadHistoryPage(ProviderContainer &container, std::optional<QString> cursor)
{
    auto reading = container.future(companionHistoryProvider(CompanionHistoryKey { std::move(cursor) }));
    const CompanionPage<CompanionServiceHistory> page = co_await std::move(reading);
    co_return companionPagedPage(page);
}

} // namespace

CompanionHistoryState::CompanionHistoryState(ProviderContainer &container, Clock &clock)
    : ScreenStateHolder(CompanionHistoryView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    setActionTime([&clock] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
    });
    PagedStore::Options options;
    // The loader captures the container, not this holder, so a load depends only on the
    // container's lifetime.
    ProviderContainer *providers = &m_container;
    options.load = [providers](PageRequest request) { return loadHistoryPage(*providers, std::move(request.cursor)); };
    m_list = std::make_shared<PagedStore>(std::move(options));
    m_identity = bindPagedStore(*m_list, m_container);
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionHistoryState::~CompanionHistoryState() = default;

void CompanionHistoryState::recompute()
{
    CompanionHistoryView view = state();
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

QCoro::Task<void> CompanionHistoryState::refresh()
{
    // The first page is read anew, not answered from a value someone still watches.
    m_container.invalidate(companionHistoryProvider(CompanionHistoryKey {}));
    auto refreshing = m_list->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<bool> CompanionHistoryState::open(QString assignmentId, Push push)
{
    const QString location = AppRoutes::companionHistoryDetailPath(assignmentId);
    auto body = [this, location, push = std::move(push)](ScreenAction &action) -> QCoro::Task<void> {
        auto shown = push(location);
        co_await action.wait(std::move(shown));
        // Drops every cursor's value, as more than one page may be open, and must come before the
        // reload that reads them.
        m_container.invalidate(companionHistoryProvider);
        fireAndForget(m_list->reloadOpenPages());
    };
    // The key is the same for every assignment, so opening two different rows counts as the same
    // action.
    auto running = runKeyedAction(QStringLiteral("open"), kOpenInterval, std::move(body));
    co_return co_await std::move(running);
}

void CompanionHistoryState::dismissError()
{
    // The failure is cleared in the runner because the next recompute would copy it back if only
    // the view were changed.
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
