/*
 * Loads replacement offers into a paged store and mirrors the companion command runner into the
 * view. The rows stay out of the view: they travel from the offers provider through
 * loadReplacements, which the store calls back for its page. The view holds the booking id and the
 * runner's state, which recompute copies in when the runner changes. Opening an offer hands its
 * location to the caller's push and then reloads the list, and a reload has to invalidate the
 * provider before the store asks it again.
 */
#include "viewmodels/companion/companion_replacement_state.h"

#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_replacement_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"

namespace {

// The offers are one page: the list never asks for more.
QCoro::Task<PagedPage> loadReplacements(ProviderContainer &container, CompanionReplacementsKey key)
{
    auto reading = container.future(companionReplacementsProvider(std::move(key)));
    const CompanionPage<CompanionReplacement> page = co_await std::move(reading);
    PagedPage erased;
    erased.items.reserve(page.items.size());
    // The store knows nothing of offers: each row is an id, by which it drops duplicates, beside
    // the offer itself in a QVariant.
    for (const CompanionReplacement &offer : page.items)
        erased.items.append(PagedItem { offer.id, QVariant::fromValue(offer) });
    co_return erased;
}

} // namespace

CompanionReplacementsState::CompanionReplacementsState(
    ProviderContainer &container, std::optional<QString> bookingId, Clock &clock)
    : ScreenStateHolder(CompanionReplacementsView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
{
    setActionTime([&clock] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
    });
    CompanionReplacementsView view;
    view.bookingId = std::move(bookingId);
    // The booking id has to be in the state before the provider key is built from state() below.
    setState(view);
    PagedStore::Options options;
    // The loader captures the container's address and the key, not this, because list() shares the
    // store and a caller may hold it longer than the holder.
    ProviderContainer *providers = &m_container;
    const CompanionReplacementsKey key { state().bookingId };
    options.load = [providers, key](PageRequest) { return loadReplacements(*providers, key); };
    m_list = std::make_shared<PagedStore>(std::move(options));
    m_identity = bindPagedStore(*m_list, m_container);
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionReplacementsState::~CompanionReplacementsState() = default;

void CompanionReplacementsState::recompute()
{
    CompanionReplacementsView view = state();
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // A failure is hidden while a command runs, so the banner never shows busy and failed
    // together.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    setState(view);
}

QCoro::Task<void> CompanionReplacementsState::refresh()
{
    // Read anew, not answered from a value someone still watches.
    m_container.invalidate(companionReplacementsProvider(CompanionReplacementsKey { state().bookingId }));
    auto refreshing = m_list->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<bool> CompanionReplacementsState::open(QString replacementId, Push push)
{
    const QString location = AppRoutes::companionReplacementDetailPath(replacementId);
    auto body = [this, location, push = std::move(push)](ScreenAction &action) -> QCoro::Task<void> {
        auto shown = push(location);
        co_await action.wait(std::move(shown));
        // Not awaited, so the open action ends when the page closes rather than after the list's
        // reload.
        fireAndForget(refresh());
    };
    auto running = runKeyedAction(QStringLiteral("open"), kOpenInterval, std::move(body));
    co_return co_await std::move(running);
}

void CompanionReplacementsState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
