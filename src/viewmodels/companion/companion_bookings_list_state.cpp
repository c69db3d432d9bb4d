/*
 * Holds the booking list page: one scope, a row of status tabs and a paged list for each tab that
 * was asked for. tab builds a list on first use, and its loader picks the filtered or the plain
 * bookings provider. The lists are read again when a companion command ends, when a page opened
 * from here closes, and on refresh. The first two reload the open pages of each list made so far,
 * while refresh concerns the selected tab alone. The container has to outlive the lists, since
 * their loaders keep a pointer to it.
 */
#include "viewmodels/companion/companion_bookings_list_state.h"

#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_paged_page.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"

#include <QPointer>

namespace {

// One page of a tab: a status group's page, or for "all" and the claimable list the page without a group.
QCoro::Task<PagedPage> loadBookingsTabPage(
    ProviderContainer &container, QString scope, QString group, std::optional<QString> cursor)
{
    // Scope "buyer" with group "payment" reads the filtered provider; group kAll or the claimable
    // scope reads the plain one, whose key has no group. refresh repeats this choice and has to
    // change along with it.
    CompanionPage<CompanionBooking> page;
    if (group != CompanionBookingsListState::kAll && scope != CompanionBookingsListState::kAvailable) {
        auto reading = container.future(companionFilteredBookingsProvider(
            CompanionFilteredBookingsKey { std::move(cursor), std::move(scope), std::move(group) }));
        page = co_await std::move(reading);
    } else {
        auto reading = container.future(companionBookingsProvider(CompanionBookingsKey { std::move(cursor), std::move(scope) }));
        page = co_await std::move(reading);
    }
    co_return companionPagedPage(page);
}

} // namespace

// The initial group is computed from m_scope, so m_scope must be declared before m_initial in the
// class: members are initialized in declaration order, not in the order written here.
CompanionBookingsListState::CompanionBookingsListState(
    ProviderContainer &container, std::optional<QString> scope, std::optional<QString> statusGroup)
    : ScreenStateHolder(CompanionBookingsListView {}, [&container] { return container.read(sessionIdentityProvider); },
        kOpenInterval)
    , m_container(container)
    , m_scope(scopeOf(scope))
    , m_initial(initialGroup(m_scope, statusGroup))
{
    // The selection is set before the first recompute, which copies the current state and changes
    // only the command fields.
    CompanionBookingsListView view;
    view.selected = m_initial;
    setState(view);
    m_commands = m_container.listen(companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    recompute();
}

CompanionBookingsListState::~CompanionBookingsListState() = default;

// The one table behind the tab order, the labels and the check of group keys. Its index is the tab
// position, so a new group needs only an entry here to be accepted by select and initialGroup.
const QList<CompanionStatusGroup> &CompanionBookingsListState::statusGroups()
{
    static const QList<CompanionStatusGroup> groups {
        { kAll, QStringLiteral("全部") },
        { QStringLiteral("matching"), QStringLiteral("待匹配") },
        { QStringLiteral("payment"), QStringLiteral("待付款") },
        { QStringLiteral("upcoming"), QStringLiteral("待出行") },
        { QStringLiteral("serving"), QStringLiteral("服务中") },
        { QStringLiteral("completed"), QStringLiteral("已完成") },
        { QStringLiteral("after_sales"), QStringLiteral("售后") },
        { QStringLiteral("closed"), QStringLiteral("已关闭") },
    };
    return groups;
}

// Compares keys exactly: "payment" gives 2, an unknown key -1.
int CompanionBookingsListState::groupIndex(const QString &key)
{
    const QList<CompanionStatusGroup> &groups = statusGroups();
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].key == key)
            return i;
    }
    return -1;
}

// Any scope other than these two, or none, falls back to the buyer's list.
QString CompanionBookingsListState::scopeOf(const std::optional<QString> &scope)
{
    if (scope && (*scope == QLatin1String("provider") || *scope == kAvailable))
        return *scope;
    return QStringLiteral("buyer");
}

// The claimable list has no status groups, so a requested one is ignored there; an unknown key
// also opens kAll.
QString CompanionBookingsListState::initialGroup(const QString &scope, const std::optional<QString> &statusGroup)
{
    if (scope == kAvailable || !statusGroup || groupIndex(*statusGroup) < 0)
        return kAll;
    return *statusGroup;
}

QString CompanionBookingsListState::titleOf(const QString &scope)
{
    if (scope == kAvailable)
        return QStringLiteral("可接预约");
    if (scope == QLatin1String("provider"))
        return QStringLiteral("我的服务订单");
    return QStringLiteral("我的预约");
}

QString CompanionBookingsListState::emptyText(const QString &scope, const QString &group)
{
    if (scope == kAvailable)
        return QStringLiteral("当前暂无可接预约，请稍后刷新");
    if (group == kAll)
        return QStringLiteral("暂无预约记录");
    if (group == QLatin1String("after_sales"))
        return QStringLiteral("暂无售后预约");
    const int index = groupIndex(group);
    // "payment" has index 2 and gives "暂无待付款预约"; an unknown group drops the label and gives
    // "暂无预约".
    return QStringLiteral("暂无") + (index < 0 ? QString() : statusGroups()[index].label) + QStringLiteral("预约");
}

// Ignores unknown keys, so the selection stays a key of the table. It loads nothing itself; the
// list comes from tab.
void CompanionBookingsListState::select(const QString &group)
{
    if (groupIndex(group) < 0)
        return;
    CompanionBookingsListView view = state();
    view.selected = group;
    setState(view);
}

// Returns the tab's list, the same one at each call, and makes it at the first. The caller shares
// ownership, so the list may outlive this holder.
std::shared_ptr<PagedStore> CompanionBookingsListState::tab(const QString &group)
{
    const auto found = m_tabs.constFind(group);
    if (found != m_tabs.constEnd())
        return found->list;
    PagedStore::Options options;
    ProviderContainer *providers = &m_container;
    // Captures the container pointer and copies of scope and group, but not this, because the list
    // may outlive the holder.
    options.load = [providers, scope = m_scope, group](PageRequest request) {
        return loadBookingsTabPage(*providers, scope, group, std::move(request.cursor));
    };
    Tab made;
    made.list = std::make_shared<PagedStore>(std::move(options));
    // Every tab's list follows the session: rows of an earlier account go, and its late answers are dropped.
    m_tabSessions.push_back(bindPagedStore(*made.list, m_container));
    made.guard = std::make_shared<ActionGuard>(kActionInterval);
    // Taken before made is moved into the map, which leaves made.list empty.
    std::shared_ptr<PagedStore> list = made.list;
    m_tabs.insert(group, std::move(made));
    return list;
}

// Null until tab has made this group's entry; it creates nothing itself.
ActionGuard *CompanionBookingsListState::guard(const QString &group) const
{
    const auto found = m_tabs.constFind(group);
    return found == m_tabs.constEnd() ? nullptr : found->guard.get();
}

void CompanionBookingsListState::recompute()
{
    CompanionBookingsListView view = state();
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    view.commandRunning = commands.isLoading();
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    // A command of a row (or of a page opened from one) ended: the lists show the server's new state.
    const bool ended = m_commandWasRunning && !view.commandRunning;
    // Remembers the last running flag, so that only the step from running to not running reloads.
    // A failed command counts as ended too, while a dismissed error, with no command running
    // before it, does not.
    m_commandWasRunning = view.commandRunning;
    setState(view);
    if (ended)
        reloadTabs();
}

void CompanionBookingsListState::reloadTabs()
{
    // Starts the reloads without waiting for them, for hidden tabs as well. The const view keeps
    // the loop from detaching a shared Qt container.
    for (const Tab &tab : std::as_const(m_tabs))
        fireAndForget(tab.list->reloadOpenPages());
}

QCoro::Task<void> CompanionBookingsListState::refresh()
{
    // Fixed at the start, so a change of tab during the wait does not redirect the refresh. A tab
    // whose list was not made yet has nothing to refresh.
    const QString group = state().selected;
    const auto found = m_tabs.constFind(group);
    if (found == m_tabs.constEnd())
        co_return;
    // The first page is read anew, not answered from a value someone still watches.
    if (group != kAll && !claimable())
        m_container.invalidate(companionFilteredBookingsProvider(CompanionFilteredBookingsKey { std::nullopt, m_scope, group }));
    else
        m_container.invalidate(companionBookingsProvider(CompanionBookingsKey { std::nullopt, m_scope }));
    // An own reference keeps the list alive across the wait, and the iterator is not used after
    // it.
    std::shared_ptr<PagedStore> list = found->list;
    auto refreshing = list->refresh();
    co_await std::move(refreshing);
}

// Pushes the location and waits for the pushed task to end before reloading, since the opened page
// may have changed bookings.
QCoro::Task<bool> CompanionBookingsListState::open(QString location, Push push)
{
    auto body = [this, location, push = std::move(push)](ScreenAction &action) -> QCoro::Task<void> {
        auto shown = push(location);
        co_await action.wait(std::move(shown));
        // Both providers are invalidated without a key, for each scope, group and cursor, and
        // before reloadTabs, so the lists do not reload from values read earlier.
        m_container.invalidate(companionBookingsProvider);
        m_container.invalidate(companionFilteredBookingsProvider);
        reloadTabs();
    };
    // The body is a coroutine that reads its captures from the closure, so it is moved into the
    // action instead of staying a local here.
    auto running = runKeyedAction(QStringLiteral("open"), kOpenInterval, std::move(body));
    co_return co_await std::move(running);
}

void CompanionBookingsListState::dismissError()
{
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}
