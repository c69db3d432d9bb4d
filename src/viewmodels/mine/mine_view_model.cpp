/*
 * Loads, refreshes, saves and patches the signed-in user's profile and publishes it as an
 * AsyncValue. The provider at the end gathers the repositories and the identity and calls build(),
 * which starts a load whenever the session allows one. Operations that suspend capture the
 * identity and a counter first and compare them afterwards, because other work may have changed
 * the state in between. Saves and most patches end in publishSavedProfile, which makes older
 * requests stale and leaves its result for a build that was still waiting.
 */
#include "viewmodels/mine/mine_view_model.h"

#include "api/client/api_exception.h"
#include "api/mine/mine_account_repository_providers.h"
#include "api/mine/mine_repository.h"
#include "api/mine/mine_repository_providers.h"
#include "api/mine/network_mine_repository.h"
#include "async/fire_and_forget.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/community/community_membership_change.h"
#include "stores/creator/creator_follow_change.h"
#include "stores/creator/creator_profile_change.h"
#include "stores/membership/membership_store_providers.h"
#include "utils/clock.h"
#include "utils/text.h"
#include "viewmodels/mine/mine_refresh_status_controller.h"

#include <QPointer>

#include <chrono>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kMineInitialRetryDelay { 300 };

// Gives nothing when the session has no user id. canLoad refuses such an identity, whereas the
// account checks in publishSavedProfile and applyCreatorApplication are skipped for it.
std::optional<qint64> mineKeyUserNumber(const SessionIdentity &key)
{
    if (!key.userId)
        return std::nullopt;
    return Text::parseDecimalInt(*key.userId);
}

bool mineProfileBelongsTo(const MineProfile &profile, const SessionIdentity &key)
{
    // Compares as text, so a session id of " 42 " matches profile 42 but "042" does not. An
    // identity without a user id matches no profile.
    return key.userId && QString::number(profile.id) == Text::trim(*key.userId);
}

void requireMineProfileIdentity(const MineProfile &profile, const SessionIdentity &key)
{
    // The business type is not among the transient failures, so a profile of the wrong account
    // ends the initial load without a retry.
    if (!mineProfileBelongsTo(profile, key))
        throw ApiException(ApiExceptionType::business, QString::fromUtf16(MineViewModel::kProfileAccountMismatch));
}

bool isTransientInitialProfileFailure(const ApiException &failure)
{
    switch (failure.type()) {
    case ApiExceptionType::connection:
    case ApiExceptionType::timeout:
        return true;
    case ApiExceptionType::server: {
        // A server failure without a status counts as 0 and is not retried. Cancellations reach
        // the default branch, so a superseded load is not sent again either.
        const int status = failure.statusCode().value_or(0);
        return status == 502 || status == 503 || status == 504;
    }
    default:
        return false;
    }
}

ApiException mineCancelled(const char16_t *message)
{
    return ApiException(ApiExceptionType::cancelled, QString::fromUtf16(message));
}

} // namespace

MineViewModel::MineViewModel(ProviderContainer &container, QObject *parent)
    : StateHolder<AsyncValue<MineProfile>>(AsyncValue<MineProfile>::loading(), parent)
    , m_container(&container)
{
}

void MineViewModel::build(Build build)
{
    // The same holder is built again after dispose(), so the flag has to be cleared here;
    // otherwise isCurrent would stay false and nothing could load.
    m_disposed = false;
    const quint64 generation = ++m_buildGeneration;
    m_repository = std::move(build.repository);
    m_accountRepository = std::move(build.accountRepository);
    const SessionIdentity key = build.key;
    resetConfirmedBindingsForSession(key);
    // Whoever waits for an unsettled build gets the outcome of the build that replaces it.
    if (m_buildDone.isCompleted())
        m_buildDone = Completer<MineProfile>();
    // A reload of the same identity keeps showing its profile; another identity never sees it.
    const bool sameKey = m_lastBuildKey == key;
    // Stored only after the comparison above; the other way round, every build would look like a
    // reload of the same identity.
    m_lastBuildKey = key;
    if (!canLoad(key)) {
        // A new token makes requests still in flight stale. The build's completer stays open, so
        // callers of future() wait until a later build is able to load.
        replaceLoadToken();
        m_pending.reset();
        m_pendingKey.reset();
        setState(AsyncValue<MineProfile>::loading());
        return;
    }
    // A pending result of the same identity is kept, because runBuild may have to answer with it;
    // one of another identity must not be reachable.
    if (m_pendingKey != key) {
        m_pending.reset();
        m_pendingKey.reset();
    }
    const quint64 token = replaceLoadToken();
    // The loading state is set before the task starts, since a QCoro task runs at once up to its
    // first suspension and a result that is ready immediately would otherwise be overwritten by
    // loading.
    setState(sameKey ? AsyncValue<MineProfile>::loading(state()) : AsyncValue<MineProfile>::loading());
    fireAndForget(runBuild(generation, key, token, m_buildDone));
}

QCoro::Task<MineProfile> MineViewModel::future() const
{
    return m_buildDone.future();
}

QCoro::Task<void> MineViewModel::runBuild(
    quint64 generation, SessionIdentity key, quint64 token, Completer<MineProfile> done)
{
    // The holder can be destroyed while the coroutine is suspended, so this pointer is tested
    // after each wait before a member is touched.
    const QPointer<MineViewModel> self(this);
    std::optional<MineProfile> profile;
    std::exception_ptr failure;
    try {
        auto fetching = fetchInitialProfile(key, token);
        profile = co_await std::move(fetching);
    } catch (...) {
        // The failure is stored rather than handled here, because co_await is not allowed inside a
        // catch handler and the overtaken case below has to wait again.
        failure = std::current_exception();
    }
    // A later build owns the state; this one's outcome is not applied.
    if (!self || m_disposed || generation != m_buildGeneration) {
        co_return;
    }
    // Overtaken by a refresh or save of the same identity: answer with that newer result.
    if (token != m_loadToken && m_pending && m_pendingKey == currentKey()) {
        const Completer<MineProfile> pending = *m_pending;
        failure = nullptr;
        try {
            auto waiting = pending.future();
            profile = co_await std::move(waiting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || m_disposed || generation != m_buildGeneration)
            co_return;
    } else if (failure) {
        // A rebuild during a foreground refresh takes over the load token, so refresh() no longer
        // ends its own indicator. This load does it instead, here or in the success branch below.
        if (isCurrent(key) && refreshStatusIsRefreshing())
            refreshStatusFinish();
    } else {
        if (isCurrent(key)) {
            cacheCurrentUser(*profile);
            if (refreshStatusIsRefreshing())
                refreshStatusSucceed();
        }
    }
    if (failure) {
        done.fail(failure);
        // Builds the error on top of the present state, so a profile carried through the reload is
        // not lost when the reload fails.
        setState(AsyncValue<MineProfile>::error(failure).copyWithPrevious(state()));
    } else {
        done.complete(*profile);
        setState(AsyncValue<MineProfile>::data(*profile));
    }
}

QCoro::Task<MineProfile> MineViewModel::fetchInitialProfile(SessionIdentity key, quint64 token)
{
    const QPointer<MineViewModel> self(this);
    // Run before each request and after each wait. It tests the pointer first, since the other
    // checks read members of the holder.
    const auto requireCurrent = [&] {
        if (!self)
            throw mineCancelled(kLoadSessionEnded);
        self->requireCurrentRequest(key, token);
    };
    requireCurrent();
    try {
        auto fetching = fetchDisplayProfile();
        MineProfile profile = co_await std::move(fetching);
        requireCurrent();
        // Comes after the session check, so an account switch during the request is reported as a
        // cancellation and not as a mismatched profile.
        requireMineProfileIdentity(profile, key);
        co_return profile;
    } catch (const ApiException &failure) {
        // A transient failure leaves the handler, and the retry happens below it, where waiting is
        // allowed.
        if (!isTransientInitialProfileFailure(failure))
            throw;
    }
    // One retry only: a second failure of any kind is the load's failure.
    if (!self)
        throw mineCancelled(kLoadSessionEnded);
    Clock *clock = self->m_container->read(mineClockProvider);
    auto waiting = sleepFor(*clock, kMineInitialRetryDelay);
    co_await std::move(waiting);
    // The session may have ended or a newer request may have started during the delay; the second
    // request is then not sent.
    requireCurrent();
    auto fetching = self->fetchDisplayProfile();
    MineProfile profile = co_await std::move(fetching);
    requireCurrent();
    requireMineProfileIdentity(profile, key);
    co_return profile;
}

QCoro::Task<MineProfile> MineViewModel::fetchDisplayProfile()
{
    const QPointer<MineViewModel> self(this);
    const SessionIdentity key = currentKey();
    // The local shared pointer keeps the repository alive for the whole request, even if a build
    // replaces the member meanwhile.
    const std::shared_ptr<MineRepository> repository = m_repository;
    auto fetching = repository->fetchDisplayProfile();
    MineProfile profile = co_await std::move(fetching);
    if (!self)
        co_return profile;
    // The confirmed bindings are read after the response arrives, so a provider confirmed while
    // the request was running is added even if the response lacks it.
    co_return self->withConfirmedProviderBindings(std::move(profile), key);
}

QCoro::Task<void> MineViewModel::refresh(bool background)
{
    const QPointer<MineViewModel> self(this);
    const SessionIdentity key = currentKey();
    if (!canLoad(key))
        co_return;
    // Runs beside the profile request and is awaited on every path.
    const std::shared_ptr<CurrentUserMembershipStore> membership
        = m_container->read(currentUserMembershipStoreProvider.notifier());
    auto membershipRefresh = membership->refreshVisible();
    const quint64 revision = m_revision;
    // While the indicator runs, no second profile request is sent and only the membership is
    // awaited. A background refresh does not raise the indicator, so a later refresh can overtake
    // it through the token.
    if (refreshStatusIsRefreshing()) {
        co_await std::move(membershipRefresh);
        co_return;
    }
    const std::optional<MineProfile> previous = shownProfile();
    if (!background)
        m_container->read(mineRefreshStatusProvider.notifier())->start();
    // Makes an initial load or background refresh still in flight stale. The request is then
    // stored as pending without suspending in between, so an overtaken build finds it.
    const quint64 token = replaceLoadToken();
    Completer<MineProfile> request;
    request.completeFrom(fetchDisplayProfile());
    m_pending = request;
    m_pendingKey = key;

    std::optional<MineProfile> profile;
    std::exception_ptr failure;
    try {
        auto waiting = request.future();
        profile = co_await std::move(waiting);
    } catch (...) {
        failure = std::current_exception();
    }
    // When one of these checks fails, newer work or another session owns the state and the
    // indicator, so both are left alone.
    if (self && self->canLoad(key) && token == self->m_loadToken && revision == self->m_revision) {
        if (profile) {
            try {
                requireMineProfileIdentity(*profile, key);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (!failure) {
            // The response may be older than what is shown: with version 7 on screen and version 6
            // arriving, version 7 stays.
            const MineProfile shown = self->preferNewerProfile(*profile);
            self->setState(AsyncValue<MineProfile>::data(shown));
            self->cacheCurrentUser(shown);
            self->refreshStatusSucceed();
        } else if (!previous) {
            self->setState(AsyncValue<MineProfile>::error(failure));
            self->refreshStatusFinish();
        } else {
            // Republishes the earlier profile as plain data, which also ends a loading or error
            // state that carried it. Only a foreground refresh reports the failure.
            self->setState(AsyncValue<MineProfile>::data(*previous));
            if (!background)
                self->m_container->read(mineRefreshStatusProvider.notifier())->fail();
        }
    }
    // Uses nothing of the holder, so the membership request is awaited even if the holder is gone
    // by now.
    co_await std::move(membershipRefresh);
}

QCoro::Task<void> MineViewModel::updateProfileDetails(MineProfileUpdate update)
{
    const QPointer<MineViewModel> self(this);
    const SessionIdentity key = currentKey();
    const quint64 revision = m_revision;
    // Captured before loading replaces it, because both the mismatch path and the failure path
    // restore from this value.
    const AsyncValue<MineProfile> present = state();
    setState(AsyncValue<MineProfile>::loading(present));
    const std::shared_ptr<MineAccountRepository> repository = m_accountRepository;
    std::optional<MineProfile> saved;
    std::exception_ptr failure;
    try {
        auto saving = repository->updateProfileVersioned(std::move(update));
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // A saved profile of another account is not shown; the value from before the save comes back instead of
        // a loading state that nothing would end.
        if (self && self->isCurrent(key) && !self->publishSavedProfile(*saved, key) && revision == self->m_revision)
            self->setState(present);
        co_return;
    }
    // If another change was published during the save, the revision differs and that newer profile
    // stays on screen.
    if (self && self->isCurrent(key) && revision == self->m_revision)
        self->setState(AsyncValue<MineProfile>::error(failure).copyWithPrevious(present));
    // The caller gets the failure even when the state was left untouched, so it can tell a failed
    // save from a finished one.
    std::rethrow_exception(failure);
}

void MineViewModel::applyCoboId(const QString &coboId, qint64 profileVersion, const SessionIdentity &key)
{
    std::optional<MineProfile> shown = shownProfile();
    if (!shown || !isCurrent(key))
        return;
    shown->coboId = coboId;
    // The version decides whether the patch is accepted: with version 5 shown, a patch of version
    // 4 is discarded by preferNewerProfile, while 5 or 6 is published.
    shown->profileVersion = profileVersion;
    publishSavedProfile(*shown, key);
}

void MineViewModel::applyCreatorApplication(const MineCreatorApplication &application)
{
    std::optional<MineProfile> shown = shownProfile();
    if (!shown)
        return;
    const std::optional<qint64> userNumber = mineKeyUserNumber(currentKey());
    if (userNumber && *userNumber != shown->id)
        return;
    shown->capabilities.canApplyCreator = false;
    shown->creatorApplication = application;
    // Sets the state directly instead of publishing a save, so the token and revision stay as they
    // are and a request in flight can still apply its own result.
    setState(AsyncValue<MineProfile>::data(*shown));
    cacheCurrentUser(*shown);
}

void MineViewModel::applyConfirmedProviderBinding(const QString &provider, const SessionIdentity &key)
{
    const std::optional<MineProfile> shown = shownProfile();
    if (!canLoad(key) || !shown || !mineProfileBelongsTo(*shown, key))
        return;
    // Clears bindings left from another identity before adding this one, so the list holds
    // providers of a single account.
    resetConfirmedBindingsForSession(key);
    if (!m_confirmedBindings.contains(provider))
        m_confirmedBindings.append(provider);
    // The shown profile is passed on unchanged; publishing merges the provider just recorded into
    // it.
    publishSavedProfile(*shown, key);
}

SessionIdentity MineViewModel::currentKey() const
{
    return m_container->read(mineSessionKeyProvider);
}

bool MineViewModel::isCurrent(const SessionIdentity &key) const
{
    // The termination barrier counts as not current even while the identity is still the same, so
    // late results are not applied during a sign-out.
    return !m_disposed && !m_container->read(sessionTerminationBarrierProvider) && currentKey() == key;
}

bool MineViewModel::canLoad(const SessionIdentity &key) const
{
    if (!isCurrent(key))
        return false;
    const SessionState session = m_container->read(sessionStoreProvider);
    // Stricter than isCurrent: loading also needs a signed-in session that has reached the home
    // step and a numeric user id.
    return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home") && mineKeyUserNumber(key).has_value();
}

void MineViewModel::requireLoadSession(const SessionIdentity &key) const
{
    if (!canLoad(key))
        throw mineCancelled(kLoadSessionEnded);
}

void MineViewModel::requireCurrentRequest(const SessionIdentity &key, quint64 token) const
{
    // The session is checked first, so the superseded message is used only while the session can
    // still load.
    requireLoadSession(key);
    if (token != m_loadToken)
        throw mineCancelled(kRequestSuperseded);
}

MineProfile MineViewModel::withConfirmedProviderBindings(MineProfile profile, const SessionIdentity &key) const
{
    // Bindings are added only if they were recorded for this identity, it is still current and the
    // profile belongs to it.
    if (m_bindingsKey != key || !isCurrent(key) || !mineProfileBelongsTo(profile, key))
        return profile;
    QStringList missing;
    for (const QString &provider : m_confirmedBindings) {
        if (!profile.authProviders.contains(provider))
            missing.append(provider);
    }
    if (missing.isEmpty())
        return profile;
    // Keeps the server's order, drops repeats and appends what is missing: providers a, b, a with
    // b and c confirmed give a, b, c.
    QStringList merged;
    for (const QString &provider : std::as_const(profile.authProviders)) {
        if (!merged.contains(provider))
            merged.append(provider);
    }
    merged.append(missing);
    profile.authProviders = merged;
    return profile;
}

void MineViewModel::resetConfirmedBindingsForSession(const SessionIdentity &key)
{
    // A rebuild for the same identity keeps the confirmed bindings; only a change of identity
    // clears them.
    if (m_bindingsKey == key)
        return;
    m_bindingsKey = key;
    m_confirmedBindings.clear();
}

MineProfile MineViewModel::preferNewerProfile(MineProfile profile) const
{
    const std::optional<MineProfile> shown = shownProfile();
    // The comparison is strict, so an incoming profile of equal version replaces the shown one.
    // The ids must match, so another account's version number has no influence.
    if (shown && shown->id == profile.id && shown->profileVersion > profile.profileVersion)
        profile = *shown;
    return withConfirmedProviderBindings(std::move(profile), currentKey());
}

bool MineViewModel::publishSavedProfile(const MineProfile &profile, const SessionIdentity &key)
{
    const std::optional<qint64> userNumber = mineKeyUserNumber(key);
    // Leaves before anything is changed, so a false result means state, counters and pending
    // request are as they were.
    if (userNumber && *userNumber != profile.id)
        return false;
    const MineProfile shown = preferNewerProfile(profile);
    ++m_revision;
    // An initial load in flight now fails its token check, and runBuild turns to the pending
    // completer. That is why it must be filled here, already completed, before control returns to
    // the event loop.
    replaceLoadToken();
    Completer<MineProfile> saved;
    saved.complete(shown);
    m_pending = saved;
    m_pendingKey = key;
    setState(AsyncValue<MineProfile>::data(shown));
    cacheCurrentUser(shown);
    refreshStatusSucceed();
    return true;
}

void MineViewModel::cacheCurrentUser(const MineProfile &profile) const
{
    // Shown from the offline page cache: not news about the account.
    if (m_container->read(primaryPageCacheProvider.notifier())->staleSections().contains(QStringLiteral("mine")))
        return;
    // No user record is written once the session is ending or this build has been disposed.
    if (m_disposed || m_container->read(sessionTerminationBarrierProvider))
        return;
    const SessionIdentity key = currentKey();
    if (key.userId && *key.userId != QString::number(profile.id))
        return;
    QNUserManager *manager = m_container->read(qnUserManagerProvider);
    // Runs unawaited with an empty failure handler, so a failed update of the user record does not
    // affect the profile on screen.
    fireAndForget(manager->updateUser(qnUserFromMineProfile(profile)), [](std::exception_ptr) {});
}

bool MineViewModel::refreshStatusIsRefreshing() const
{
    return m_container->read(mineRefreshStatusProvider).isRefreshing;
}

void MineViewModel::refreshStatusSucceed() const
{
    m_container->read(mineRefreshStatusProvider.notifier())->succeed();
}

void MineViewModel::refreshStatusFinish() const
{
    m_container->read(mineRefreshStatusProvider.notifier())->finish();
}

namespace {

// One holder for the life of the container: a build of mineViewModelProvider loads it again instead of replacing
// it, so its pending request, revision and confirmed bindings outlive a rebuild.
const Provider<std::shared_ptr<MineViewModel>> mineViewModelKeeperProvider(
    "mineViewModelKeeperProvider", [](Ref &ref) { return std::make_shared<MineViewModel>(ref.container()); });

} // namespace

const Provider<SessionIdentity> &mineSessionKeyProvider = sessionIdentityProvider;

const Provider<Clock *> mineClockProvider("mineClockProvider", [](Ref &) { return &Clock::system(); });

const NotifierProvider<MineViewModel> mineViewModelProvider("mineViewModelProvider", [](Ref &ref) {
    const std::shared_ptr<MineViewModel> viewModel = ref.read(mineViewModelKeeperProvider);
    MineViewModel::Build build;
    // These watches start a new build when a value changes, since the checks in canLoad only read
    // and do not subscribe. The session store is narrowed to two values, so other session changes
    // do not reload the profile.
    build.repository = ref.watch(mineRepositoryProvider);
    build.accountRepository = ref.watch(mineAccountRepositoryProvider);
    build.key = ref.watch(mineSessionKeyProvider);
    (void)ref.watch(select(sessionStoreProvider,
        [](const SessionState &state) { return std::make_pair(state.isAuthenticated(), state.nextStep); }));
    (void)ref.watch(sessionTerminationBarrierProvider);
    // The keeper provider owns the holder; the weak pointer keeps this callback from extending its
    // life.
    const std::weak_ptr<MineViewModel> weak = viewModel;
    ref.onDispose([weak] {
        if (const auto holder = weak.lock())
            holder->dispose();
    });
    // The tab shows the numbers of followed creators and joined communities and the own creator's state: a follow,
    // a join or a change of the own creator profile made anywhere reads them again.
    const Ref self = ref;
    // The listener outlives this factory call, so it holds its own copy of the Ref.
    listenToEntityChanges(ref, [self](const EntityChange &change) {
        const bool shown = CreatorFollowChange::eventOf(change) || CommunityMembershipChange::matches(change)
            || CreatorProfileChange::matches(change);
        // A change can arrive after this build has ended, hence the mounted check. Invalidating
        // runs the factory again with the same identity, so the shown profile is carried through
        // the reload.
        if (shown && self.mounted())
            self.invalidateSelf();
    });
    // Comes last because it starts loading at once, when the watches, the dispose hook and the
    // listener have to be in place.
    viewModel->build(std::move(build));
    return viewModel;
});

const NotifierProvider<MineRefreshStatusController> mineRefreshStatusProvider(
    "mineRefreshStatusProvider", [](Ref &ref) {
        (void)ref.watch(mineSessionKeyProvider);
        // A fresh controller for each identity keeps one account's failure text from appearing
        // under the next.
        auto controller = std::make_shared<MineRefreshStatusController>();
        controller->build();
        return controller;
    });
