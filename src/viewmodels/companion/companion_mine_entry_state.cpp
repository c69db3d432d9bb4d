/*
 * Builds the mine tab's companion card from the status, the first page of the buyer's bookings and
 * the benefits account. Each source calls recompute() on a change, which assembles a whole new
 * view. The status acts as the gate: with the service or its history on, the other two are
 * subscribed to and fill the recent order and the tiles; otherwise both subscriptions are closed.
 * The settled flags outlast a single run and hold back another account's values until each read
 * has finished once.
 */
#include "viewmodels/companion/companion_mine_entry_state.h"

#include "api/companion/companion_status.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"

namespace {

QString benefitsLocation(const char *tab)
{
    // "points" gives "/companion/benefits?tab=points". The tab is appended without escaping, so it
    // must be plain text that is valid in a query.
    return QStringLiteral("/companion/benefits?tab=") + QString::fromLatin1(tab);
}

} // namespace

CompanionMineEntryState::CompanionMineEntryState(ProviderContainer &container)
    : ScreenStateHolder(CompanionMineEntryView {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_watch(container, [this] { recompute(); })
{
    recompute();
}

CompanionMineEntryState::~CompanionMineEntryState() = default;

void CompanionMineEntryState::showActionError(const QString &)
{
}

void CompanionMineEntryState::retryStatus()
{
    m_watch.retry();
}

void CompanionMineEntryState::retryRecent()
{
    // The key has to be the one recompute() listens to, or the card would not see the new read.
    m_container.invalidate(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()));
}

void CompanionMineEntryState::recompute()
{
    const CompanionStatusWatch::Reading reading = m_watch.read();
    // Another account: what the providers still hold while they load again belongs to the previous one.
    if (reading.accountChanged) {
        m_statusSettled = false;
        m_bookingsSettled = false;
        m_accountSettled = false;
    }
    const AsyncValue<CompanionStatus> &status = reading.status;
    if (!status.isLoading())
        m_statusSettled = true;
    CompanionMineEntryView view;
    // Either switch is enough to show the card; history alone leads to the reduced set of tiles
    // further down.
    if (!m_statusSettled || !status.hasValue() || (!status.value().enabled && !status.value().historyEnabled)) {
        // Only a settled status with an error and no value at all counts as unavailable. A status
        // that loaded with both switches off shows nothing.
        if (m_statusSettled && !status.hasValue() && status.hasError())
            view.shown = CompanionMineEntryView::Shown::unavailable;
        m_bookings.close();
        m_account.close();
        setState(view);
        return;
    }
    if (!m_bookings.isOpen()) {
        m_bookings = m_container.listen(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()),
            [this](const AsyncValue<CompanionPage<CompanionBooking>> &) { recompute(); });
    }
    if (!m_account.isOpen())
        m_account = m_container.listen(companionAccountProvider, [this](const AsyncValue<CompanionAccount> &) { recompute(); });

    const CompanionStatus &current = status.value();
    view.shown = CompanionMineEntryView::Shown::entry;
    view.showRetryNotice = reading.failed;

    const AsyncValue<CompanionPage<CompanionBooking>> bookings
        = m_container.read(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()));
    if (!bookings.isLoading())
        m_bookingsSettled = true;
    // The order of the branches matters: a booking already held wins over a later error or reload,
    // and an error is reported only when there is no row to show. An empty page being read again
    // matches no branch and keeps the default, Recent::loading.
    if (!m_bookingsSettled) {
        // Loading for this account: "正在加载近期订单".
    } else if (bookings.hasValue() && !bookings.value().items.isEmpty()) {
        const CompanionBooking &recent = bookings.value().items.first();
        view.recent = CompanionMineEntryView::Recent::booking;
        view.recentTitle = recent.productTitle;
        view.recentStart = recent.startAt;
        view.recentStatus = recent.statusLabel();
        view.recentServiceType = recent.serviceType;
        view.recentCover = recent.coverImageUrl;
        view.recentLocation = AppRoutes::companionBookingPath(recent.id);
    } else if (bookings.hasError() && !bookings.isLoading()) {
        view.recent = CompanionMineEntryView::Recent::failed;
    } else if (bookings.hasValue() && !bookings.isLoading()) {
        view.recent = CompanionMineEntryView::Recent::empty;
    }

    view.showWorkbench = current.enabled;
    // An empty status and "none" both mean no staff application, so the link invites the user to
    // apply.
    const bool provider = !current.providerStatus.isEmpty() && current.providerStatus != QStringLiteral("none");
    view.workbenchTitle = provider ? QStringLiteral("接单工作台") : QStringLiteral("申请成为工作人员");

    const AsyncValue<CompanionAccount> account = m_container.read(companionAccountProvider);
    if (!account.isLoading())
        m_accountSettled = true;
    // Unlike the recent booking, an account whose refresh failed is not used: the tiles fall back
    // to their general subtitles.
    const bool accountLoaded = m_accountSettled && account.hasValue() && !account.hasError();
    const QString points
        = accountLoaded ? QString::number(account.value().availablePoints) : QStringLiteral("积分明细");
    // The test is for a count being present, not for its size: 0 still reads "0张可用", and only a
    // missing count gives "查看券包".
    const QString coupons = accountLoaded && account.value().availableCouponCount
        ? QStringLiteral("%1张可用").arg(*account.value().availableCouponCount)
        : QStringLiteral("查看券包");
    view.tiles.append({ QStringLiteral("我的积分"), points, benefitsLocation("points") });
    if (current.enabled) {
        view.tiles.append({ QStringLiteral("积分商城"), QStringLiteral("兑换好礼"), benefitsLocation("mall") });
        view.tiles.append({ QStringLiteral("优惠券"), coupons, benefitsLocation("coupons") });
        view.tiles.append({ QStringLiteral("邀请有礼"), QStringLiteral("邀请好友"), benefitsLocation("invite") });
    } else {
        view.tiles.append({ QStringLiteral("收入与提现"), QStringLiteral("余额明细"), benefitsLocation("income") });
        view.tiles.append({ QStringLiteral("优惠券"), coupons, benefitsLocation("coupons") });
        view.tiles.append({ QStringLiteral("奖励记录"), QStringLiteral("查看奖励"), benefitsLocation("records") });
    }
    // The early return above lets a switched-off service get here only with history on, so this
    // link never appears without records to open.
    view.showRecordsLink = !current.enabled;
    setState(view);
}
