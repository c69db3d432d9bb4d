/*
 * Builds the home tab's companion entry from two reads: the companion status and the first page of
 * the buyer's bookings. The status watch and the bookings subscription both call recompute(),
 * which fills a fresh view and hands it to setState(). The status decides first: unless it has
 * settled with history on, the view stays empty and the bookings subscription is closed. The
 * settled flags live on between runs, which is how values held over from another account are kept
 * off the screen while they load again.
 */
#include "viewmodels/companion/companion_home_entry_state.h"

#include "api/companion/companion_status.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"

CompanionHomeEntryState::CompanionHomeEntryState(ProviderContainer &container)
    : ScreenStateHolder(CompanionHomeEntryView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_watch(container, [this] { recompute(); })
{
    recompute();
}

CompanionHomeEntryState::~CompanionHomeEntryState() = default;

void CompanionHomeEntryState::showActionError(const QString &)
{
}

void CompanionHomeEntryState::retryStatus()
{
    m_watch.retry();
}

void CompanionHomeEntryState::recompute()
{
    const CompanionStatusWatch::Reading reading = m_watch.read();
    // Another account: what the providers still show while they load again belongs to the previous one.
    if (reading.accountChanged) {
        // Each flag rises again only when its own read stops loading, so a status that settles
        // first shows the entry with the plain "我的订单" until the bookings follow.
        m_statusSettled = false;
        m_bookingsSettled = false;
    }
    const AsyncValue<CompanionStatus> &status = reading.status;
    // A reload drops the error it follows; the notice stays up, disabled, until the retry settles.
    if (!status.isLoading())
        m_statusSettled = true;
    CompanionHomeEntryView view;
    if (!m_statusSettled || !status.hasValue() || !status.value().historyEnabled) {
        // Nothing shows, so the bookings are not asked for (the companion guard would refuse them anyway).
        m_bookings.close();
        setState(view);
        return;
    }
    // recompute() also runs from this subscription, so it is opened once and kept until the entry
    // hides.
    if (!m_bookings.isOpen()) {
        m_bookings = m_container.listen(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()),
            [this](const AsyncValue<CompanionPage<CompanionBooking>> &) { recompute(); });
    }
    const CompanionStatus &current = status.value();
    view.visible = true;
    view.showRetryNotice = reading.failed;
    view.retrying = status.isLoading();
    view.showDemandCard = current.enabled;
    if (current.enabled) {
        const bool sales = current.salesEnabled;
        view.demandSubtitle
            = sales ? QStringLiteral("自主报价，工作人员自主接单") : QStringLiteral("新预约暂未开放，已有订单可查询");
        view.demandButton = sales ? QStringLiteral("发布需求") : QStringLiteral("查看服务");
        view.demandLocation = sales ? QStringLiteral("/companion/demands/new") : QStringLiteral("/companion");
    }
    const AsyncValue<CompanionPage<CompanionBooking>> bookings
        = m_container.read(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()));
    view.recentTitle = QStringLiteral("我的订单");
    view.recentLocation = QStringLiteral("/companion/bookings");
    if (!bookings.isLoading())
        m_bookingsSettled = true;
    // A page held during a reload still counts here. Without a first item the title and the link
    // to the whole list set above stay.
    if (m_bookingsSettled && bookings.hasValue() && !bookings.value().items.isEmpty()) {
        const CompanionBooking &recent = bookings.value().items.first();
        view.recentTitle += QStringLiteral(" · ") + recent.statusLabel();
        view.recentLocation = AppRoutes::companionBookingPath(recent.id);
    }
    setState(view);
}
