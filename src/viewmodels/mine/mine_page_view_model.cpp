/*
 * Rebuilds the mine tab's whole state from the container's providers instead of patching single
 * fields. The constructor subscribes to five providers, and a change in one of them runs
 * recompute(), which reads them again and hands a fresh MinePageState to setState. The refresh
 * methods don't write that state: they start work through the container, and the outcome comes
 * back through the same listeners. The static helpers at the end turn raw values into labels or
 * apply the active creator rule.
 */
#include "viewmodels/mine/mine_page_view_model.h"

#include "api/client/api_exception.h"
#include "api/mine/creator_manager_providers.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/provider_container.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/offline/refresh_primary_page.h"
#include "stores/auth/session_termination_coordinator.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_store_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/text.h"
#include "viewmodels/mine/mine_error_title.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QPointer>

namespace {

bool isUnauthorized(std::exception_ptr error)
{
    try {
        // The error must not be null, since rethrowing a null exception_ptr is undefined;
        // recompute() tests it before calling.
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.type() == ApiExceptionType::unauthorized;
    } catch (...) {
        return false;
    }
}

// The delegations that count for the entry, as its value; none when there are none.
std::optional<QString> communityManagementValue(const AsyncValue<CreatorManagerDashboard> &dashboard)
{
    // A dashboard with an error hides the entry even if it still holds a value.
    if (!dashboard.hasValue() || dashboard.hasError())
        return std::nullopt;
    qsizetype counted = 0;
    qsizetype pending = 0;
    for (const CreatorManagerDelegation &delegation : dashboard.maybeValue()->items) {
        if (delegation.isPending())
            ++pending;
        // A pending delegation raises both counters, so two pending and one active give counted 3
        // and pending 2, and the text names the 2 invitations. With only active ones the general
        // management text is shown.
        if (delegation.isPending() || delegation.isActive())
            ++counted;
    }
    if (counted == 0)
        return std::nullopt;
    return pending >= 1 ? QStringLiteral("%1 条邀请待接受").arg(pending) : QStringLiteral("管理受托社区");
}

} // namespace

MinePageViewModel::MinePageViewModel(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder<MinePageState>(MinePageState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_container(container)
{
    m_seenTabGeneration = m_container.read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::mine);
    const auto update = [this](const auto &...) { recompute(); };
    m_container.listen(this, mineViewModelProvider, update);
    m_container.listen(this, mineRefreshStatusProvider, update);
    m_container.listen(this, sessionStoreProvider, update);
    m_container.listen(this, qnCurrentUserProvider, update);
    // Listening keeps the auto-disposed dashboard alive for as long as the tab lives.
    m_container.listen(this, managedCreatorDashboardProvider, update);
    // The base was given an empty state, so this fills it without waiting for a provider to
    // change.
    recompute();
}

void MinePageViewModel::recompute()
{
    const AsyncValue<MineProfile> profile = m_container.read(mineViewModelProvider);
    const SessionState session = m_container.read(sessionStoreProvider);
    const std::optional<QNUser> cached = m_container.read(qnCurrentUserProvider);
    const MineRefreshStatus refresh = m_container.read(mineRefreshStatusProvider);

    MinePageState next;
    next.profile = profile.maybeValue();
    next.cachedUser = cached;
    if (session.isAuthenticated()) {
        // A missing or unparsable session id matches nobody, so both the profile and the cached
        // user are dropped below. With session id 42, a profile of id 7 is dropped and one of id
        // 42 stays.
        const std::optional<qint64> userKey
            = session.userId ? Text::parseDecimalInt(Text::trim(*session.userId)) : std::nullopt;
        if (next.profile && (!userKey || *userKey != next.profile->id))
            next.profile.reset();
        if (next.cachedUser && (!userKey || next.cachedUser->numericId() != userKey))
            next.cachedUser.reset();
    }
    // Computed after the account check: a failed refresh stays silent while a matching profile is
    // still there, but its error shows once a foreign profile was dropped.
    const std::exception_ptr error = !next.profile && profile.hasError() ? profile.error() : nullptr;
    const bool unauthorized = error && isUnauthorized(error);
    // The notice and the error title exclude each other. An unauthorized error takes the title
    // even when a cached user exists.
    next.showsSyncNotice = session.isAuthenticated() && next.cachedUser && error && !unauthorized;
    if (error && !next.showsSyncNotice) {
        next.errorTitle = mineErrorTitle(error);
        next.errorUnauthorized = unauthorized;
    }
    // A present profile decides alone; the cached user's flag counts only without one, so a stale
    // cached "active" can't override the profile.
    next.activeCreator = next.profile ? isActiveCreatorProfile(*next.profile)
                                      : (next.cachedUser && next.cachedUser->isActiveCreator());
    next.isRefreshing = refresh.isRefreshing;
    next.refreshMessage = refresh.failureMessage;
    next.communityManagementValue = communityManagementValue(m_container.read(managedCreatorDashboardProvider));
    setState(std::move(next));
}

QCoro::Task<void> MinePageViewModel::refreshProfile(bool background)
{
    // The local shared_ptr keeps the view model alive while this coroutine is suspended.
    const std::shared_ptr<MineViewModel> profile = m_container.read(mineViewModelProvider.notifier());
    auto refreshing = profile->refresh(background);
    co_await std::move(refreshing);
}

QCoro::Task<void> MinePageViewModel::pullToRefresh()
{
    // The dashboard's reload is not awaited: the task ends with the profile's refresh.
    m_container.invalidate(managedCreatorDashboardProvider);
    co_await retry();
}

QCoro::Task<void> MinePageViewModel::retry()
{
    const std::shared_ptr<OfflineStatusSource> source = m_container.read(offlineStatusSourceProvider);
    const std::shared_ptr<MineViewModel> profile = m_container.read(mineViewModelProvider.notifier());
    auto refreshing = refreshPrimaryPage<void>(source, [profile]() { return profile->refresh(false); });
    co_await std::move(refreshing);
}

QCoro::Task<void> MinePageViewModel::refreshForTab(qint64 generation)
{
    // With 3 already seen, another 3 does nothing, while 4 refreshes.
    if (generation <= 0 || generation <= m_seenTabGeneration)
        co_return;
    // Recorded before the await, so a second call with the same generation returns at once while
    // the first still runs.
    m_seenTabGeneration = generation;
    const bool background
        = m_container.read(primaryTabRefreshProvider)->isBackground(PrimaryTabRefresh::mine, generation);
    co_await refreshProfile(background);
}

QCoro::Task<void> MinePageViewModel::refreshMembership()
{
    if (!m_container.read(sessionStoreProvider).isAuthenticated())
        co_return;
    const std::shared_ptr<CurrentUserMembershipStore> membership
        = m_container.read(currentUserMembershipStoreProvider.notifier());
    auto refreshing = membership->refreshVisible();
    co_await std::move(refreshing);
}

QCoro::Task<MinePageViewModel::CachedCreatorRoute> MinePageViewModel::confirmCachedCreatorRoute()
{
    // The holder may be destroyed while the refresh is suspended, so the pointer is tested before
    // any member is used again.
    const QPointer<MinePageViewModel> self(this);
    co_await refreshProfile(false);
    if (!self)
        co_return CachedCreatorRoute::gone;
    const AsyncValue<MineProfile> profile = m_container.read(mineViewModelProvider);
    // Tested before the error: an active profile that is still held opens the page even if this
    // refresh failed.
    if (profile.hasValue() && isActiveCreatorProfile(*profile.maybeValue()))
        co_return CachedCreatorRoute::open;
    co_return profile.hasError() ? CachedCreatorRoute::unconfirmed : CachedCreatorRoute::notYetActive;
}

QCoro::Task<void> MinePageViewModel::signInAgain()
{
    const std::shared_ptr<SessionTerminationCoordinator> coordinator
        = m_container.read(sessionTerminationCoordinatorProvider.notifier());
    auto ending = coordinator->terminate();
    (void)co_await std::move(ending);
}

void MinePageViewModel::reloadDashboard()
{
    m_container.invalidate(managedCreatorDashboardProvider);
}

QString MinePageViewModel::levelLabel(const std::optional<QString> &level)
{
    QString text = level.value_or(QStringLiteral("lv1"));
    // Case-sensitive: "lv3" gives "Lv.3", and text without "lv" is kept whole after the prefix.
    const qsizetype at = text.indexOf(QStringLiteral("lv"));
    if (at >= 0)
        text.remove(at, 2);
    return QStringLiteral("Lv.") + text;
}

QString MinePageViewModel::compactCount(qint64 count)
{
    if (count <= 9999)
        return QString::number(count);
    // Rounding comes before the ".0" check: 12345 gives "1.2万", while 10000 gives "1万" and 19999
    // rounds to "2.0" and shows "2万".
    QString text = QString::number(double(count) / 10000.0, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text + QStringLiteral("万");
}

std::pair<QString, QString> MinePageViewModel::applicationEntry(const std::optional<QString> &status)
{
    if (!status)
        return { QStringLiteral("UP主认证"), QStringLiteral("状态待同步") };
    if (*status == QStringLiteral("pending") || *status == QStringLiteral("resubmitted"))
        return { QStringLiteral("申请进度"), QStringLiteral("审核中") };
    if (*status == QStringLiteral("rejected"))
        return { QStringLiteral("查看审核结果"), QStringLiteral("未通过") };
    if (*status == QStringLiteral("approved"))
        return { QStringLiteral("认证进度"), QStringLiteral("已通过") };
    // Any status not matched above, unknown ones included, ends here with the invitation to apply.
    return { QStringLiteral("成为UP主"), QStringLiteral("加入远帆计划") };
}

// Shared by recompute() and confirmCachedCreatorRoute(), so the tab and the route check follow one
// rule.
bool MinePageViewModel::isActiveCreatorProfile(const MineProfile &profile)
{
    return profile.status == QStringLiteral("normal") && profile.verified
        && profile.creatorStatus == QStringLiteral("active") && profile.creatorId.has_value();
}
