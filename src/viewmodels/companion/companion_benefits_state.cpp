/*
 * Holds the state of the companion benefits page: the account, the campaigns on the invite tab,
 * the paged lists and the outcome of commands. Provider listeners call recompute(), which copies
 * what the providers now hold into a new view. Lists are created on first use and kept by path,
 * and they reload when a running command ends without a failure. Most writes go through command(),
 * which on success invalidates the list items and shows a notice for a while. The container and
 * the clock are kept by reference and must outlive this object.
 */
#include "viewmodels/companion/companion_benefits_state.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/session/session_providers.h"
#include "platform/share/share_system.h"
#include "platform/share/share_system_error.h"
#include "providers/provider_container.h"
#include "services/companion/companion_installation.h"
#include "services/companion/companion_invite_link.h"
#include "services/share/share_service_providers.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_paged_page.h"
#include "stores/companion/companion_preferences.h"
#include "stores/companion/companion_providers.h"
#include "stores/companion/companion_read_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QPointer>

#include <vector>

namespace {

// One place for the key, so that listening, reading, invalidating and waiting address the same
// provider entry.
CompanionBenefitItemsKey firstCampaignsPage()
{
    return { std::nullopt, QStringLiteral("/invitation-campaigns") };
}

QCoro::Task<PagedPage> loadBenefitPage(ProviderContainer &container, QString path, std::optional<QString> cursor)
{
    // Reads through the provider family, keyed by cursor and path, so the invalidation in
    // succeeded() covers list pages too.
    auto reading = container.future(companionBenefitItemsProvider(CompanionBenefitItemsKey { cursor, path }));
    const CompanionPage<CompanionBenefitItem> page = co_await std::move(reading);
    co_return companionPagedPage(page);
}

// Waits for a task and drops its failure, so that one failed read does not end a refresh that
// still has others to wait for.
QCoro::Task<void> benefitsAwaitQuietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Does the same for tasks with a result; dropping the value lets them stand in one list with the
// plain ones.
template<typename T> QCoro::Task<void> benefitsAwaitValueQuietly(QCoro::Task<T> task)
{
    try {
        (void)co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

CompanionBenefitsState::CompanionBenefitsState(ProviderContainer &container, QString tabName, Clock &clock)
    : ScreenStateHolder(CompanionBenefitsView {}, [&container] { return container.read(sessionIdentityProvider); })
    , m_container(container)
    , m_clock(clock)
    , m_refreshGuard(ActionGuard::kDefaultInterval,
          [&clock] { return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count()); })
{
    CompanionBenefitsView view;
    // The tab is worked out before the name is moved into the view on the next line.
    view.tab = tabOf(tabName);
    view.tabName = std::move(tabName);
    view.title = titleOf(view.tab);
    setState(view);
    setActionTime([&clock] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
    });
    // The listeners ignore the value they are handed; recompute() reads the providers itself, so
    // one path builds the view whichever of them changed.
    m_account = m_container.listen(companionAccountProvider, [this](const AsyncValue<CompanionAccount> &) { recompute(); });
    m_commands = m_container.listen(
        companionCommandsProvider, [this](const AsyncValue<std::monostate> &) { recompute(); });
    // The campaigns are followed on the invite tab alone; elsewhere the subscription stays closed,
    // and recompute() checks for that.
    if (view.tab == CompanionBenefitsTab::invite) {
        m_campaigns = m_container.listen(companionBenefitItemsProvider(firstCampaignsPage()),
            [this](const AsyncValue<CompanionPage<CompanionBenefitItem>> &) { recompute(); });
    }
    recompute();
}

CompanionBenefitsState::~CompanionBenefitsState() = default;

// Names must match exactly; an unknown or empty one gives "other", which titleOf() shows under the
// same title as the mall.
CompanionBenefitsTab CompanionBenefitsState::tabOf(const QString &name)
{
    static const QHash<QString, CompanionBenefitsTab> tabs {
        { QStringLiteral("mall"), CompanionBenefitsTab::mall },
        { QStringLiteral("coupons"), CompanionBenefitsTab::coupons },
        { QStringLiteral("points"), CompanionBenefitsTab::points },
        { QStringLiteral("income"), CompanionBenefitsTab::income },
        { QStringLiteral("invite"), CompanionBenefitsTab::invite },
        { QStringLiteral("records"), CompanionBenefitsTab::records },
    };
    return tabs.value(name, CompanionBenefitsTab::other);
}

QString CompanionBenefitsState::titleOf(CompanionBenefitsTab tab)
{
    switch (tab) {
    case CompanionBenefitsTab::coupons:
        return QStringLiteral("我的优惠券");
    case CompanionBenefitsTab::points:
        return QStringLiteral("我的积分");
    case CompanionBenefitsTab::income:
        return QStringLiteral("收入与提现");
    case CompanionBenefitsTab::invite:
        return QStringLiteral("邀请有礼");
    case CompanionBenefitsTab::records:
        return QStringLiteral("邀请与奖励记录");
    case CompanionBenefitsTab::mall:
    case CompanionBenefitsTab::other:
        break;
    }
    return QStringLiteral("积分商城");
}

void CompanionBenefitsState::recompute()
{
    // Starts from the current view, so that the notice and the selected campaign survive a change
    // in the providers.
    CompanionBenefitsView view = state();
    view.account = m_container.read(companionAccountProvider);
    const AsyncValue<std::monostate> commands = m_container.read(companionCommandsProvider);
    // Compared below with the flag still in state(), so the new view may be stored only after
    // that: running before, not running now and no failure means a command has just succeeded.
    view.commandRunning = commands.isLoading();
    // While a command runs no failure is shown, so an error from the one before does not linger
    // beside it.
    view.commandFailure = commands.isLoading() ? nullptr : commands.error();
    // A companion write that went through, on this page or any other: every list of the page loads again.
    if (state().commandRunning && !view.commandRunning && !view.commandFailure) {
        for (const std::shared_ptr<PagedStore> &store : std::as_const(m_lists))
            store->reloadFirstPage();
    }
    // Without this check the other tabs would read a provider they do not follow.
    if (m_campaigns.isOpen())
        view.campaigns = m_container.read(companionBenefitItemsProvider(firstCampaignsPage()));
    setState(view);
}

// Returns the same store for the same path, so asking again keeps the rows already loaded. A new
// store is handed out without being started here.
std::shared_ptr<PagedStore> CompanionBenefitsState::list(const QString &path)
{
    if (const auto found = m_lists.constFind(path); found != m_lists.constEnd())
        return *found;
    PagedStore::Options options;
    // The loader captures the container and the path rather than this object, because a caller may
    // hold the store longer than the page lives.
    ProviderContainer *container = &m_container;
    options.load = [container, path](PageRequest request) {
        return loadBenefitPage(*container, path, std::move(request.cursor));
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    // Every list follows the session: rows of an earlier account go, and its late answers are dropped.
    m_listSessions.push_back(bindPagedStore(*store, m_container));
    m_lists.insert(path, store);
    return store;
}

// Refreshes the lists, the account and, on the invite tab, the campaigns under one guard, and ends
// when they have finished, whether or not they succeeded.
QCoro::Task<void> CompanionBenefitsState::refreshDetails()
{
    QPointer<CompanionBenefitsState> self(this);
    auto run = m_refreshGuard.run([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        // QCoro tasks begin running when they are created, so the reads collected here go on side
        // by side and the loop at the end merely waits for them in turn.
        std::vector<QCoro::Task<void>> waits;
        for (const std::shared_ptr<PagedStore> &store : std::as_const(self->m_lists))
            waits.push_back(store->refresh());
        // An account read already under way is left alone; the future taken further down joins it
        // instead of starting another.
        if (!self->m_container.read(companionAccountProvider).isLoading())
            self->m_container.invalidate(companionAccountProvider);
        if (self->state().tab == CompanionBenefitsTab::invite) {
            // The same rule for the campaigns: invalidate a settled value, join a running read.
            if (!self->m_container.read(companionBenefitItemsProvider(firstCampaignsPage())).isLoading())
                self->m_container.invalidate(companionBenefitItemsProvider(firstCampaignsPage()));
            waits.push_back(benefitsAwaitValueQuietly(self->m_container.future(companionBenefitItemsProvider(firstCampaignsPage()))));
        }
        waits.push_back(benefitsAwaitValueQuietly(self->m_container.future(companionAccountProvider)));
        // From here on the page itself is not used, so it may be destroyed during these waits.
        for (QCoro::Task<void> &wait : waits)
            co_await benefitsAwaitQuietly(std::move(wait));
    });
    (void)co_await std::move(run);
}

// Refreshes a single list together with the account. Unlike refreshDetails() it has no guard and
// invalidates the account even while that is loading.
QCoro::Task<void> CompanionBenefitsState::refreshList(QString path)
{
    const std::shared_ptr<PagedStore> store = list(path);
    m_container.invalidate(companionAccountProvider);
    // Taken after the invalidation, so it waits for the new read and not for the old value; it
    // runs while the list refreshes.
    auto account = benefitsAwaitValueQuietly(m_container.future(companionAccountProvider));
    auto refreshing = store->refresh();
    co_await std::move(refreshing);
    co_await std::move(account);
}

void CompanionBenefitsState::retryAccount()
{
    // The result comes back through the account listener, which recomputes the view.
    m_container.invalidate(companionAccountProvider);
}

void CompanionBenefitsState::retryCampaigns()
{
    m_container.invalidate(companionBenefitItemsProvider(firstCampaignsPage()));
}

void CompanionBenefitsState::dismissError()
{
    // The failure belongs to the command runner and not to this view, so it is dismissed there;
    // recompute() would otherwise copy it in again.
    m_container.read(companionCommandsProvider.notifier())->dismissError();
}

ActionGuard &CompanionBenefitsState::guard(const QString &key)
{
    // Looking up an unknown key inserts a null pointer, which is filled below. The guard lives
    // behind a shared pointer, so the reference returned stays valid when the hash grows.
    std::shared_ptr<ActionGuard> &guard = m_guards[key];
    if (!guard) {
        Clock *clock = &m_clock;
        guard = std::make_shared<ActionGuard>(ActionGuard::kDefaultInterval, [clock] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock->monotonic()).count());
        });
    }
    return *guard;
}

// Runs one write through the shared command runner, which supplies the key the repository sends
// along. The result is false when the command did not go through, and also when the page was
// destroyed before it ended.
QCoro::Task<bool> CompanionBenefitsState::command(QString path, Json body)
{
    QPointer<CompanionBenefitsState> self(this);
    // The repository and the runner are held locally, so both last through the wait without
    // relying on this object.
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    auto running = commands->run(path, body, [repository, path, body](QString key) {
        return repository->command(path, body, std::move(key));
    });
    const bool done = co_await std::move(running);
    if (!self || !done)
        co_return false;
    self->succeeded();
    co_return true;
}

void CompanionBenefitsState::succeeded()
{
    // The account reads itself again on the runner's change.
    m_container.invalidate(companionBenefitItemsProvider);
    CompanionBenefitsView view = state();
    view.notice = kSubmitted;
    ++view.noticeSerial;
    // Remembered for the timer: if notice 2 replaces notice 1 before its time is up, the first
    // timer finds serial 2 and leaves the text alone, and the second timer clears it.
    const quint64 serial = view.noticeSerial;
    setState(view);
    fireAndForget(clearNoticeLater(serial));
}

QCoro::Task<void> CompanionBenefitsState::clearNoticeLater(quint64 serial)
{
    QPointer<CompanionBenefitsState> self(this);
    co_await sleepFor(m_clock, kNoticeDuration);
    // The clock wait may outlast the page, so its existence is checked before the serial is read.
    if (!self || self->state().noticeSerial != serial)
        co_return;
    CompanionBenefitsView view = self->state();
    view.notice.clear();
    self->setState(view);
}

QCoro::Task<bool> CompanionBenefitsState::redeem(CompanionBenefitItem item)
{
    // The version sent is that of the item passed in, so callers should pass the item as it was
    // shown to the user.
    return command(QStringLiteral("/mall/items/") + companionPathSegment(item.id) + QStringLiteral("/redemptions"),
        Json { { "expected_version", item.version } });
}

QCoro::Task<bool> CompanionBenefitsState::cancelRedemption(CompanionBenefitItem coupon)
{
    // Uses the coupon's own id and version, not those of the mall item it came from.
    return command(
        QStringLiteral("/coupons/") + companionPathSegment(coupon.id) + QStringLiteral("/redemption-cancellations"),
        Json { { "expected_version", coupon.version } });
}

QCoro::Task<bool> CompanionBenefitsState::appeal(QString resourceType, QString resourceId, QString reason)
{
    // Appeals share one path, so the type and id in the body tell which record is meant.
    return command(QStringLiteral("/benefits/appeals"),
        Json { { "resource_type", JsonRead::toStd(resourceType) }, { "resource_id", JsonRead::toStd(resourceId) },
            { "reason", JsonRead::toStd(reason) } });
}

QCoro::Task<std::optional<CompanionInvitationCode>> CompanionBenefitsState::requestInviteCode(
    CompanionBenefitItem campaign)
{
    const std::shared_ptr<CompanionRepository> repository = m_container.read(companionRepositoryProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    const Json body { { "campaign_id", JsonRead::toStd(campaign.id) } };
    // Goes to the runner directly instead of through command(), because the caller needs the
    // parsed code; no notice is shown and the list items are not invalidated from here.
    auto running = commands->execute<CompanionInvitationCode>(
        QStringLiteral("invite-code"), body, [repository, body](QString key) {
            return repository->write<CompanionInvitationCode>(
                QStringLiteral("/invitation-codes"), body, std::move(key), &CompanionInvitationCode::fromJson);
        });
    co_return co_await std::move(running);
}

void CompanionBenefitsState::selectCampaign(const CompanionBenefitItem &campaign)
{
    CompanionBenefitsView view = state();
    view.selectedCampaign = campaign;
    setState(view);
}

std::optional<CompanionBenefitItem> CompanionBenefitsState::currentCampaign() const
{
    // An explicit choice wins, even while the campaigns are loading again; without one the first
    // campaign of a settled, non-empty page is used.
    if (state().selectedCampaign)
        return state().selectedCampaign;
    const auto &campaigns = state().campaigns;
    if (campaigns.isLoading() || campaigns.hasError() || !campaigns.hasValue() || campaigns.value().items.isEmpty())
        return std::nullopt;
    return campaigns.value().items.first();
}

bool CompanionBenefitsState::offersCampaignSwitch() const
{
    if (state().selectedCampaign)
        return true;
    const auto &campaigns = state().campaigns;
    // One campaign and no further page offers no switch; one campaign with a next cursor does,
    // since more can follow.
    return campaigns.hasValue() && (campaigns.value().items.size() > 1 || campaigns.value().nextCursor);
}

QCoro::Task<bool> CompanionBenefitsState::bindInviter(QString code)
{
    QPointer<CompanionBenefitsState> self(this);
    const std::shared_ptr<PreferencesStore> preferences = m_container.read(companionPreferencesProvider);
    const std::shared_ptr<CompanionCommands> commands = m_container.read(companionCommandsProvider.notifier());
    Clock *clock = &m_clock;
    // Reading the installation also runs as a command, under its own name. The key is left unused
    // because observe() takes none.
    auto reading = commands->execute<CompanionInstallation>(QStringLiteral("read-installation"), Json::object(),
        [preferences, clock](QString) { return CompanionInstallation::observe(*preferences, *clock); });
    const std::optional<CompanionInstallation> installation = co_await std::move(reading);
    // Without an installation nothing is bound, and no notice appears.
    if (!self || !installation)
        co_return false;
    // Begun after the first command has ended; success then follows the usual path of command(),
    // with its notice and invalidation.
    auto binding = self->command(QStringLiteral("/invitations/bind"),
        Json { { "code", JsonRead::toStd(code) }, { "installation_id", JsonRead::toStd(installation->installationId) },
            { "first_open_at", JsonRead::toStd(installation->firstOpenAt.toIsoUtc()) } });
    co_return co_await std::move(binding);
}

std::optional<QUrl> CompanionBenefitsState::inviteLink(const CompanionInvitationCode &code) const
{
    // Spaces around the code are cut first, so " ab12 " and "ab12" give the same link.
    return companionInviteLink(code.code.trimmed(), AppConfig::current().webOrigin);
}

bool CompanionBenefitsState::offersWechatShare() const
{
    const AsyncValue<bool> wechat = m_container.read(wechatInstalledForShareProvider);
    // False while the check is loading or has failed, so sharing is offered once the app is known
    // to be installed.
    return wechat.hasValue() && !wechat.hasError() && wechat.value();
}

// Turns the outcome into a text for the user instead of throwing: the message starts as the
// success text and is replaced when sharing fails. Nothing of this object is used after the wait,
// so no check for its existence is needed.
QCoro::Task<QString> CompanionBenefitsState::shareInviteToWechat(QString link, QString title)
{
    const std::shared_ptr<ShareSystem> share = m_container.read(shareSystemProvider);
    QString message = QStringLiteral("已发起微信分享，奖励进度请查看记录");
    try {
        const QString origin = AppConfig::current().webOrigin;
        auto sharing = share->shareLink(SharePlatform::wechat,
            QStringLiteral("邀请你下载 MaroVane，首次打开后按活动规则参与新用户邀请。"),
            origin + QStringLiteral("/assets/social-share-card.png"), title, link);
        co_await std::move(sharing);
    } catch (const ClientError &error) {
        // A known share failure has its own text; when there is none, the general advice to copy
        // the link is used.
        message = shareSystemFailureText(error).value_or(QStringLiteral("暂时无法分享，可复制邀请链接后发送"));
    } catch (...) {
        message = QStringLiteral("暂时无法分享，可复制邀请链接后发送");
    }
    co_return message;
}

void CompanionBenefitsState::copyText(const QString &text)
{
    AppClipboard::setText(text);
}
