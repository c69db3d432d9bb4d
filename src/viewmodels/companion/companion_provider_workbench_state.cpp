/*
 * Combines the staff profile, the dashboard and the shared command runner into one view, and owns
 * the two order tabs beside it. Provider changes all go through recompute(), which rereads the
 * three sources and resets the tabs when a profile load ends. Both writes go through command(),
 * which sends the body and then invalidates the reads it affects, so new values come back by the
 * same listeners. Coroutines check after a wait that the holder still exists before they use it
 * again.
 */
#include "viewmodels/companion/companion_provider_workbench_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "api/companion/companion_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/companion/companion_staff_providers.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "viewmodels/companion/companion_provider_order_tab_state.h"

#include <QPointer>

namespace {

// Waits for a task to end and swallows whatever it throws, so that one failed read does not keep
// refresh() from waiting for the next.
template<typename T> QCoro::Task<void> workbenchAwaitQuietly(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            (void)co_await std::move(task);
    } catch (...) {
        // The views show their own errors.
    }
}

} // namespace

CompanionProviderWorkbenchState::CompanionProviderWorkbenchState(ProviderContainer &container, Clock &clock)
    : ScreenStateHolder(CompanionProviderWorkbenchView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
    , m_refreshGuard(ActionGuard::kDefaultInterval,
          [&clock] { return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count()); })
{
    // The tabs are built before the listeners are set up because recompute() may restart them and
    // uses each pointer without a test. Index 0 becomes the list of open requests, index 1 the own
    // orders.
    for (int index = 0; index < 2; ++index) {
        m_tabs[size_t(index)]
            = std::make_unique<CompanionProviderOrderTabState>(container, index == 0, std::nullopt, clock);
        // A page opened from one tab may have changed both lists.
        connect(m_tabs[size_t(index)].get(), &CompanionProviderOrderTabState::pageClosed, this, [this, index] {
            // 1 - index is the other tab: 0 gives 1 and 1 gives 0. The tab that opened the page
            // has already reloaded its own list before it sent pageClosed.
            m_tabs[size_t(1 - index)]->store()->reloadFirstPage();
        });
    }
    m_profile = m_container.listen(
        companionProviderProfileProvider, [this](const AsyncValue<CompanionProvider> &) { recompute(); });
    m_dashboard = m_container.listen(companionProviderDashboardProvider, [this](const AsyncValue<Json> &) { recompute(); });
    m_commands
        = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    // Takes in the values the providers already hold. The view starts with a loading profile, so
    // one that is loaded by now counts as an arrival and raises bodySerial from 0 to 1.
    recompute();
}

CompanionProviderWorkbenchState::~CompanionProviderWorkbenchState() = default;

bool CompanionProviderWorkbenchState::isWorking(const CompanionProvider &provider)
{
    return provider.status == QStringLiteral("approved");
}

bool CompanionProviderWorkbenchState::showsApplicationForm(const CompanionProvider &provider)
{
    // A status that is neither listed here nor "approved" makes both this and isWorking() false:
    // the application view then shows without the form.
    return provider.status.isEmpty() || provider.status == QStringLiteral("none")
        || provider.status == QStringLiteral("rejected");
}

CompanionProviderOrderTabState *CompanionProviderWorkbenchState::tab(int index) const
{
    // Any other index gives nullptr, which refresh() tests before it uses the tab.
    return index == 0 || index == 1 ? m_tabs[size_t(index)].get() : nullptr;
}

void CompanionProviderWorkbenchState::recompute()
{
    // Starts from a copy of the current view, so that the date filter, the qualification block and
    // the form errors survive a change in the providers.
    CompanionProviderWorkbenchView view = state();
    // Must be read before the next line overwrites the profile; otherwise the end of a load could
    // not be noticed.
    const bool wasLoading = view.profile.isLoading();
    view.profile = m_container.read(companionProviderProfileProvider);
    view.dashboard = m_container.read(companionProviderDashboardProvider);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    // A running command hides the failure of the one before it.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    // The profile came back: the page builds its view anew on the first tab, each list from its first page.
    if (wasLoading && !view.profile.isLoading()) {
        // Reached once per change from loading to not loading. Only isLoading() is tested, so a
        // load that ends in an error resets the page as well.
        ++view.bodySerial;
        view.currentTab = 0;
        // restart() sends listReplaced before setState() below publishes the view, so a slot that
        // runs at once still finds the old bodySerial and tab in state().
        for (const std::unique_ptr<CompanionProviderOrderTabState> &tab : m_tabs)
            tab->restart();
    }
    setState(view);
}

void CompanionProviderWorkbenchState::setFormText(const QString &key, const QString &text)
{
    // A key outside the field table matches nothing and is dropped. The limit counts UTF-16 units:
    // an introduction of 1001 units keeps its first 1000.
    for (const CompanionProviderApplicationField &field : kApplicationFields) {
        if (key == QLatin1String(field.key))
            m_formTexts.insert(key, text.left(field.maxLength));
    }
}

QCoro::Task<bool> CompanionProviderWorkbenchState::apply()
{
    CompanionProviderWorkbenchView view = state();
    // Errors are rebuilt from scratch on each press, so a field filled in since the last one loses
    // its message.
    view.fieldErrors.clear();
    Json body = Json::object();
    for (const CompanionProviderApplicationField &field : kApplicationFields) {
        const QString key = QString::fromLatin1(field.key);
        // Text of nothing but spaces counts as empty. The trimmed copy is what gets sent; the form
        // keeps the text as typed.
        const QString text = m_formTexts.value(key).trimmed();
        if (text.isEmpty())
            view.fieldErrors.insert(key, QStringLiteral("请填写") + QString::fromUtf16(field.label));
        body[field.key] = JsonRead::toStd(text);
    }
    const bool valid = view.fieldErrors.isEmpty();
    // Published before the validity check returns, so that a failed press shows its messages and a
    // valid one clears the old ones.
    setState(view);
    if (!valid)
        co_return false;
    auto sending = command(kApplicationPath, std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> CompanionProviderWorkbenchState::setAccepting(bool accepting)
{
    const AsyncValue<CompanionProvider> &profile = state().profile;
    // A profile can hold a value while it loads again. The switch is refused then, because the
    // version sent below could already be outdated.
    if (!profile.hasValue() || profile.isLoading())
        co_return false;
    Json body = Json::object();
    body["accepting_orders"] = accepting;
    // Carries the version of the profile on screen, tying the change to the state the user saw.
    body["expected_version"] = profile.value().version;
    auto sending = command(kAvailabilityPath, std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> CompanionProviderWorkbenchState::command(QString path, Json body)
{
    QPointer<CompanionProviderWorkbenchState> self(this);
    // Remembered before the wait, to be compared with the session once the command has ended.
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    // Captures by value, so the path, body and repository stay available to the request whatever
    // happens to this holder. The idempotency key is handed in by the runner.
    auto action = [repository, path, body](QString key) { return repository->command(path, body, std::move(key)); };
    auto running = commands->run(path, body, std::move(action));
    const bool done = co_await std::move(running);
    // False does not prove that nothing was written: a command that succeeded also ends here if
    // the holder is gone or the account changed meanwhile.
    if (!self || !done || !(self->m_container.read(sessionIdentityProvider) == identity))
        co_return false;
    // The dashboard is left alone: the reloaded profile shows the new state.
    self->m_container.invalidate(companionProviderProfileProvider);
    self->m_container.invalidate(companionProviderOrdersProvider);
    self->m_container.invalidate(companionStatusProvider);
    co_return true;
}

QCoro::Task<void> CompanionProviderWorkbenchState::refresh()
{
    QPointer<CompanionProviderWorkbenchState> self(this);
    auto once = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        ProviderContainer &container = self->m_container;
        // Both reads are invalidated first, so the waits further down are for fresh values.
        container.invalidate(companionProviderProfileProvider);
        container.invalidate(companionProviderDashboardProvider);
        // Only the shown tab is refreshed here; an index without a tab skips the list and goes on
        // to the profile.
        if (CompanionProviderOrderTabState *shown = self->tab(self->state().currentTab)) {
            co_await workbenchAwaitQuietly(shown->refresh());
            // The list's reload may outlast the page, so the pointer is tested again before each
            // further use of the container.
            if (!self)
                co_return;
        }
        co_await workbenchAwaitQuietly(self->m_container.future(companionProviderProfileProvider));
        if (!self)
            co_return;
        co_await workbenchAwaitQuietly(self->m_container.future(companionProviderDashboardProvider));
    };
    // The guard's result is dropped: a refresh that it turns away ends quietly.
    auto run = m_refreshGuard.run(std::move(once));
    (void)co_await std::move(run);
}

void CompanionProviderWorkbenchState::retryProfile()
{
    m_container.invalidate(companionProviderProfileProvider);
}

void CompanionProviderWorkbenchState::retryDashboard()
{
    m_container.invalidate(companionProviderDashboardProvider);
}

void CompanionProviderWorkbenchState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

void CompanionProviderWorkbenchState::setServiceDate(std::optional<QDate> date)
{
    CompanionProviderWorkbenchView view = state();
    view.serviceDate = date;
    // Each tab compares the date with its own and keeps its list when they are equal, so choosing
    // the same date again reloads nothing.
    for (const std::unique_ptr<CompanionProviderOrderTabState> &tab : m_tabs)
        tab->setDate(date);
    setState(view);
}

void CompanionProviderWorkbenchState::toggleQualification()
{
    CompanionProviderWorkbenchView view = state();
    view.qualificationExpanded = !view.qualificationExpanded;
    setState(view);
}

void CompanionProviderWorkbenchState::setCurrentTab(int index)
{
    CompanionProviderWorkbenchView view = state();
    view.currentTab = index;
    setState(view);
}
