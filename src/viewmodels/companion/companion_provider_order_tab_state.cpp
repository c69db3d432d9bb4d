/*
 * Runs one order list of the staff workbench, loading it page by page through the staff orders
 * provider. Scope and date are fixed into a store when it is built, so a change of filter builds a
 * new store and announces it instead of altering the old one. Opening a card waits for the pushed
 * page to close, then invalidates the staff reads and reloads the first page, provided the tab and
 * the session are still the same.
 */
#include "viewmodels/companion/companion_provider_order_tab_state.h"

#include "api/companion/companion_service_formats.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_paged_page.h"
#include "stores/companion/companion_staff_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"

#include <QPointer>

namespace {

// The key is taken by value because the coroutine may suspend after the caller's copy is gone. A
// failed read throws out of the co_await to whoever awaits the page.
QCoro::Task<PagedPage> loadStaffOrdersPage(ProviderContainer &container, CompanionProviderOrdersKey key)
{
    auto reading = container.future(companionProviderOrdersProvider(key));
    const CompanionPage<CompanionBooking> page = co_await std::move(reading);
    co_return companionPagedPage(page);
}

} // namespace

CompanionProviderOrderTabState::CompanionProviderOrderTabState(
    ProviderContainer &container, bool available, std::optional<QDate> date, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(clock)
    , m_available(available)
    , m_date(std::move(date))
    , m_openGuard(ActionGuard::kDefaultInterval,
          [&clock] { return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count()); })
{
    // Builds the first store, so store() is set once construction ends. No slot can be connected
    // yet, so the signal sent here reaches nobody.
    replaceList();
}

CompanionProviderOrderTabState::~CompanionProviderOrderTabState() = default;

void CompanionProviderOrderTabState::replaceList()
{
    CompanionProviderOrdersKey key;
    key.scope = m_available ? CompanionProviderOrdersKey::kAvailable : CompanionProviderOrdersKey::kProvider;
    // Without a filter the key's date keeps its default. With one, 5 March 2025 becomes
    // "2025-03-05".
    if (m_date)
        key.date = m_date->toString(QStringLiteral("yyyy-MM-dd"));
    PagedStore::Options options;
    ProviderContainer *container = &m_container;
    // The loader captures the container and a copy of the key, not the tab. A replaced store that
    // someone still holds therefore keeps loading its own scope and date.
    options.load = [container, key](PageRequest request) {
        // The captured key is the template for every page: each request copies it and sets just
        // its own cursor.
        CompanionProviderOrdersKey page = key;
        page.cursor = std::move(request.cursor);
        return loadStaffOrdersPage(*container, std::move(page));
    };
    m_store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_store, m_container.read(sessionIdentityProvider));
    Q_EMIT listReplaced();
}

void CompanionProviderOrderTabState::setDate(std::optional<QDate> date)
{
    if (date == m_date)
        return;
    m_date = std::move(date);
    replaceList();
}

void CompanionProviderOrderTabState::restart()
{
    replaceList();
}

QString CompanionProviderOrderTabState::caption() const
{
    return m_available ? QStringLiteral("提前预约") : QStringLiteral("我的服务订单");
}

QString CompanionProviderOrderTabState::dateLabel() const
{
    if (!m_date)
        return QStringLiteral("全部日期");
    return QStringLiteral("%1月%2日").arg(m_date->month()).arg(m_date->day());
}

CompanionProviderOrderTabState::PickRange CompanionProviderOrderTabState::pickRange() const
{
    // Today is taken in Shanghai time, not the device's zone. For a day in 2025 the bounds are 1
    // January 2023 and 1 January 2027; a filter date is passed on without being clamped to them.
    const QDate today = companionShanghaiDate(m_clock.now()).date();
    return { QDate(today.year() - 2, 1, 1), m_date.value_or(today), QDate(today.year() + 2, 1, 1) };
}

QCoro::Task<void> CompanionProviderOrderTabState::refresh()
{
    // The local pointer keeps this store alive across the wait, even if setDate() or restart()
    // replaces m_store meanwhile.
    const std::shared_ptr<PagedStore> store = m_store;
    auto refreshing = store->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> CompanionProviderOrderTabState::open(QString path, Push push)
{
    QPointer<CompanionProviderOrderTabState> self(this);
    // The body works through the QPointer because the tab may be destroyed while the pushed page
    // is open.
    auto body = [self, path, push]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
        auto pushing = push(path);
        co_await std::move(pushing);
        // After a change of account the closed page belonged to the former session, so nothing is
        // invalidated and pageClosed is not sent.
        if (!self || !(self->m_container.read(sessionIdentityProvider) == identity))
            co_return;
        // Both reads are invalidated before the store reloads; in the other order the first page
        // could come from the value the provider still holds.
        self->m_container.invalidate(companionProviderOrdersProvider);
        self->m_container.invalidate(companionProviderDashboardProvider);
        // The store reads pages once; a list shown again after the pushed page starts from its first page.
        self->m_store->reloadFirstPage();
        Q_EMIT self->pageClosed();
    };
    auto run = m_openGuard.run(std::move(body));
    (void)co_await std::move(run);
}
